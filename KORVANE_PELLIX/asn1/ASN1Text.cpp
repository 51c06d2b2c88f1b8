/*
 * Checks and converts text held as raw content octets. isValidUTF8() only judges the bytes and
 * changes nothing, while utf16Text() decodes 16-bit units into code points and hands each to
 * appendUTF8() to be re-encoded. Both work in one pass, stop at the first malformed sequence and
 * accept empty input.
 */
#include "KORVANE_PELLIX/asn1/ASN1Text.h"

namespace asn1text {
namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which utf16Text() ensures. U+20AC
// falls in the three-byte range and becomes E2 82 AC.
void appendUTF8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool isValidUTF8(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t c = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong by the check after the loop.
    uint32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so this must come before the loop reads it; it
    // also refuses a sequence cut off by the end of input.
    if (i + extra >= count) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> utf16Text(const uint8_t* bytes, size_t count) {
  if (count % 2 != 0) return std::nullopt;
  bool bigEndian = true;
  size_t i = 0;
  // Reading the first two bytes is guarded by count, as empty input passes the parity check above.
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    i = 2;
  } else if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    bigEndian = false;
    i = 2;
  }
  auto unit = [&](size_t at) -> uint32_t {
    return bigEndian ? (uint32_t{bytes[at]} << 8) | bytes[at + 1] : (uint32_t{bytes[at + 1]} << 8) | bytes[at];
  };
  std::string out;
  out.reserve(count);
  while (i < count) {
    uint32_t c = unit(i);
    i += 2;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i >= count) return std::nullopt;
      const uint32_t low = unit(i);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      i += 2;
      // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600. The largest pair gives exactly 0x10FFFF.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    appendUTF8(out, c);
  }
  return out;
}

}  // namespace asn1text
