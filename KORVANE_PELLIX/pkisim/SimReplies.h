#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the SIM screens share in handling the service's replies.

/// The reply's object when it has an integer "error", whose code is logged (INFO) as
/// "KORVANE_PELLIX/<where> error <code>"; nothing, logged at ERROR, for any other body, which
/// the screens drop.
std::optional<JSON> readSimReply(const Data& body, std::string_view where);

/// 3208 to 3210: the service no longer takes the access token.
inline bool refusesTheAccessToken(int64_t code) { return code >= 3208 && code <= 3210; }

/// A new SIM PIN: eight digits, each drawn uniformly ("1234567890"), leading zeros possible;
/// "" when the random source fails.
std::string newSimPin();
inline constexpr size_t kSimPinLength = 8;
