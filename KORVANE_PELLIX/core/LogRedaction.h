#pragma once

#include <string>
#include <string_view>
#include <vector>

/// `text` with every secret it carries replaced by "<redacted>": the token after "Bearer " and
/// "Basic ", a whole AWS4-HMAC-SHA256 authorisation, the values of members, headers and fields
/// whose names mark a secret (passwords, tokens, codes, PINs, keys, "Authorization",
/// "X-Amz-Security-Token", "X-Api-key"), in JSON (also escaped inside a string), in
/// `name = value;` listings and in query strings, and each of `literals` (the configured keys)
/// wherever it appears. Everything else stays as it is.
[[nodiscard]] std::string redactSecrets(std::string_view text, const std::vector<std::string>& literals = {});
