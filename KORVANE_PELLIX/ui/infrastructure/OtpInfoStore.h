#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "platform/foundation/JSONFwd.h"

#include <string>

/// The key store name of `context`'s code format: its raw value, then "-otp" ("5-otp").
std::string otpInfoKey(identifyTimer context);

/// Keeps `record` (a code-format dictionary) as JSON, encrypted in the key store under
/// `context`'s name. A record that does not serialise stores nothing. Main thread.
void storeOtpInfo(const JSON& record, identifyTimer context);
/// The record stored under `context`'s name; an empty object when none is stored, or what is
/// stored does not decrypt, is not JSON or is no object. Main thread.
JSON loadOtpInfo(identifyTimer context);
