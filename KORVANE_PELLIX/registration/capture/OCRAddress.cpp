#include "KORVANE_PELLIX/registration/capture/OCRAddress.h"

#include "KORVANE_PELLIX/core/ConverHelper.h"
#include "KORVANE_PELLIX/registration/entry/TextTrimming.h"
#include "KORVANE_PELLIX/registration/service/AddressMatching.h"
#include "platform/foundation/String.h"

#include <vector>

namespace {

std::string trimmedEnd(std::string_view text) {
  return trimmingTrailingCharacters(CharacterSet::whitespacesAndNewlines(), text);
}

std::string trimmed(std::string_view text) { return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines()); }

bool isBlank(std::string_view text) { return trimmed(text).empty(); }

/// The street part without the characters that are no Latin letter or blank once folded:
/// digits and punctuation go.
std::string lettersAndBlanksOnly(std::string street) {
  static const CharacterSet allowed =
      CharacterSet::characters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLKMNOPQRSTUVWXYZ ");
  const std::string folded = ConverHelper::removeDiacritics(lowercased(street));
  for (const std::string& character : characters(folded)) {
    const std::u32string scalars = unicodeScalars(character);
    if (scalars.size() == 1 && allowed.contains(scalars[0])) continue;
    street = replacingOccurrences(street, character, "");
  }
  return trimmedEnd(street);
}

/// `text` without every `word` that no number follows; a number keeps it, one blank between
/// them. A numbered district is named so in the catalogue ("QUẬN 1"): " 1" alone names no
/// district, and the district would be lost.
std::string removingUnlessNumbered(std::string_view text, std::string_view word) {
  std::string kept;
  size_t from = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, from)) {
    size_t next = at + word.size();
    while (next < text.size() && text[next] == ' ') ++next;
    kept.append(text.substr(from, at - from));
    from = at + word.size();
    if (next < text.size() && text[next] >= '0' && text[next] <= '9') {
      kept.append(word).append(" ");
      from = next;
    }
  }
  kept.append(text.substr(from));
  return kept;
}

}  // namespace

std::optional<std::string> normalizeOCRAddress(std::string_view address) {
  std::string cleaned = uppercased(address);
  for (const char* word : {"TP.", "THÀNH PHỐ", "TỈNH"}) cleaned = replacingOccurrences(cleaned, word, "");
  // Mended: "QUẬN 1" lost its district with the word; a numbered one keeps it.
  cleaned = removingUnlessNumbered(cleaned, "QUẬN");
  cleaned = replacingOccurrences(cleaned, "HUYỆN", "");
  if (cleaned.empty()) return std::nullopt;

  std::vector<std::string> rest = components(cleaned, ",");
  const std::string provinceCandidate = rest.back();
  rest.pop_back();
  const auto province = findProvince(provinceCandidate);
  if (!province) return std::string();
  const std::string shortText = replacingOccurrences(cleaned, province->name, "");

  std::string districtCandidate = shortText;
  if (!rest.empty()) {
    districtCandidate = rest.back();
    rest.pop_back();
  }
  auto district = findDistrict(province->id, districtCandidate);
  if (!district) district = findDistrict(province->id, shortText);
  const std::string districtID = district ? district->id : std::string();
  const std::string districtName = district ? district->name : std::string();

  const std::string wardCandidate =
      rest.empty() ? replacingOccurrences(districtCandidate, districtName, "") : rest.back();
  const auto [ward, remainder] = findWard(districtID, wardCandidate);

  std::string street;
  if (rest.size() >= 2) {
    std::string joined;
    for (size_t i = 0; i + 1 < rest.size(); ++i) joined += (i ? ", " : "") + rest[i];
    street = dropTrailingComma(trimmedEnd(joined));
  } else if (remainder) {
    street = dropTrailingComma(trimmedEnd(*remainder));
  }
  if (!isBlank(street)) street = lettersAndBlanksOnly(std::move(street));

  // Each part is trimmed at both ends: a house number filtered out of the street part would
  // otherwise leave the address opening with a blank.
  std::string result;
  for (const std::string& part : {street, ward ? ward->name : std::string(), districtName, province->name}) {
    if (isBlank(part)) continue;
    result += (result.empty() ? "" : ", ") + trimmed(part);
  }
  return uppercased(dropTrailingComma(result));
}
