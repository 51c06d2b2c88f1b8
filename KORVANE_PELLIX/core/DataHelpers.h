#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Bytes as lower-case hex without separators: `hexString(const Data&)` of the foundation.

/// The lower-case SHA-1 hex (40 characters) of the bytes `base64` decodes to, characters outside
/// the Base64 alphabet ignored; nothing when it does not decode.
std::optional<std::string> sha1HexOfBase64(std::string_view base64);

/// The integer under "error" of `object`; -1 when there is no object, no such member, or the
/// member is not a whole number (a Boolean or a text is not).
int64_t jsonErrorCode(const std::optional<JSON>& object);

/// Stores `text` under the user default "otpEncrypted" unless it is empty after trimming white
/// space and new lines; then the stored value stays.
void storeOtpEncrypted(std::string_view text);

/// The one-time code for the next signed operation, as the key store gives it from what
/// `storeOtpEncrypted` kept; nothing when there is none or it does not decrypt.
std::optional<std::string> currentOTP();
