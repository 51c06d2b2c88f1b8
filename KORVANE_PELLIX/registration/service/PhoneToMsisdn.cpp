/*
 * Characters are taken as they stand, so separators among those nine stay in.
 */
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"

#include "platform/foundation/String.h"

std::string phoneToMsisdn(std::string_view phone) { return "84" + suffix(phone, 9); }
