// The fuzzer's log: the readers log what they refuse, and a fuzzer feeds them millions of bad
// inputs a minute, whose lines would only fill the disk. The application's log stays out of the
// target; its own tests cover it.
#include "KORVANE_PELLIX/core/Log.h"

void log(std::string_view, int, bool, std::string_view) {}
