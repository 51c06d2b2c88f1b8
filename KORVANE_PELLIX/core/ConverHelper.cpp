/*
 * Replaces accented Vietnamese letters with plain ones through a map from code point to ASCII
 * letter. The map is built once, on first use, by walking two parallel strings together. Input is
 * composed first, so a letter followed by separate combining marks becomes the single code point
 * that the map holds.
 */
#include "KORVANE_PELLIX/core/ConverHelper.h"

#include "platform/foundation/String.h"

#include <map>

namespace {

// Position i of the accented table becomes position i of the plain one.
constexpr std::string_view kAccented =
    "àáãảạăằắẵẳặâầấẫẩậèéẽẻẹêềếễểệìíĩỉịòóõỏọôồốỗổộơờớỡởợùúũủụưừứữửựỳýỹỷỵÀÁÃẢẠĂẰẮẴẲẶÂẦẤẪẨẬÈÉẼẺẸÊỀẾỄỂỆÌÍĨỈỊÒÓÕỎỌÔỒỐỖỔỘƠỜỚỠ"
    "ỞỢÙÚŨỦỤƯỪỨỮỬỰỲÝỸỶỴđĐ";
constexpr std::string_view kPlain =
    "aaaaaaaaaaaaaaaaaeeeeeeeeeeeiiiiiooooooooooooooooouuuuuuuuuuuyyyyyAAAAAAAAAAAAAAAAAEEEEEEEEEEEIIIIIOOOOOOOOOOOOOOO"
    "OOUUUUUUUUUUUYYYYYdD";

// The code point at `at` (UTF-8) and its length; a stray byte stands for itself.
std::pair<char32_t, size_t> decode(std::string_view text, size_t at) {
  // The lead byte's high bits give the length. For "đ" (C4 91) it is 2, the mask 0x7F >> 2 keeps
  // 4, and (4 << 6) | 0x11 gives U+0111.
  const auto byte = static_cast<unsigned char>(text[at]);
  size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  if (at + length > text.size()) length = 1;
  if (length == 1) return {byte, 1};
  char32_t point = byte & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {point, length};
}

const std::map<char32_t, char>& table() {
  static const std::map<char32_t, char> map = [] {
    std::map<char32_t, char> out;
    size_t at = 0;
    // One plain byte pairs with one accented letter of two or three bytes, so adding a letter to
    // only one string shifts every later pair.
    for (char plain : kPlain) {
      auto [point, length] = decode(kAccented, at);
      out.emplace(point, plain);
      at += length;
    }
    return out;
  }();
  return map;
}

}  // namespace

std::string ConverHelper::removeDiacritics(std::string_view text) {
  const std::string composed = precomposedStringWithCanonicalMapping(text);
  const auto& map = table();
  std::string out;
  out.reserve(composed.size());
  for (size_t at = 0; at < composed.size();) {
    auto [point, length] = decode(composed, at);
    // A stray byte 0xE0 decodes to the same number as "à" (U+00E0); the length test keeps it from
    // being turned into "a".
    auto found = length > 1 ? map.find(point) : map.end();
    if (found != map.end())
      out.push_back(found->second);
    else
      out.append(composed, at, length);
    at += length;
  }
  return out;
}
