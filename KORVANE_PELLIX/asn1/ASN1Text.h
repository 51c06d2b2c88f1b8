#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/// The text readings of content octets that the decoder and the PEM reader share.
namespace asn1text {

/// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUTF8(const uint8_t* bytes, size_t count);
/// UTF-16, big-endian unless a byte-order mark says otherwise; nothing for an odd count or an
/// unpaired surrogate. The mark itself is not part of the text.
std::optional<std::string> utf16Text(const uint8_t* bytes, size_t count);

}  // namespace asn1text
