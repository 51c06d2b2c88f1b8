#pragma once

#include <string_view>

/// One ERROR line of this module in the application's log, "KORVANE_PELLIX/crypto <where>:
/// <reason>". Callers pass reasons only, never a key, code, PIN or token.
void cryptoLogError(std::string_view where, std::string_view reason);
