/*
 * Encodes bytes as padded Base64 and decodes it again, through one alphabet and a reverse table
 * built from it at compile time. Decoding is strict about padding in both modes; the lenient
 * option only skips characters outside the alphabet.
 */
#include "platform/foundation/Data.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its 6-bit value, or -1 when it is not in the alphabet: 'A' gives 0, '/' gives
// 63, '=' gives -1. Indexing through uint8_t keeps chars above 127 from becoming negative indexes.
constexpr std::array<int8_t, 256> makeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr auto decodeTable = makeDecodeTable();

}  // namespace

std::string base64EncodedString(const Data& data) {
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  size_t rest = data.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits. The single byte 0x4D yields 19 and 16, hence "TQ==".
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<Data> dataFromBase64(std::string_view text, Base64DecodingOptions options) {
  const bool lenient = options == Base64DecodingOptions::ignoreUnknownCharacters;
  Data out;
  out.reserve(text.size() / 4 * 3);
  uint32_t accumulator = 0;
  size_t symbols = 0;  // alphabet characters taken
  size_t padding = 0;  // "=" taken; after the first, only more "=" may follow
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    int8_t value = decodeTable[static_cast<uint8_t>(c)];
    if (value < 0) {
      if (lenient) continue;
      return std::nullopt;
    }
    if (padding > 0) return std::nullopt;
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    if (++symbols % 4 == 0) {
      out.push_back(static_cast<uint8_t>(accumulator >> 16));
      out.push_back(static_cast<uint8_t>(accumulator >> 8));
      out.push_back(static_cast<uint8_t>(accumulator));
      accumulator = 0;
    }
  }
  size_t tail = symbols % 4;
  // One leftover symbol carries 6 bits, too few for a byte, so it is refused.
  if ((symbols + padding) % 4 != 0 || padding > 2 || tail == 1) return std::nullopt;
  if (tail != 0 && padding != 4 - tail) return std::nullopt;
  // Two symbols hold 12 bits for one byte and three hold 18 for two, so the lowest 4 or 2 bits are
  // dropped. "TQ==" gives 19 * 64 + 16 = 1232, and 1232 >> 4 = 0x4D.
  if (tail == 2) {
    out.push_back(static_cast<uint8_t>(accumulator >> 4));
  } else if (tail == 3) {
    out.push_back(static_cast<uint8_t>(accumulator >> 10));
    out.push_back(static_cast<uint8_t>(accumulator >> 2));
  }
  return out;
}
