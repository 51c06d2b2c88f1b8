#pragma once

#include <string_view>

/// One error line of this module. Callers pass reasons only, never a key, code, PIN or token.
/// FIXME: goes to the system log until the application's log file writer exists.
void cryptoLogError(std::string_view where, std::string_view reason);
