/*
 * Finds a catalogue province, district and ward in a free address text, reading its
 * comma-separated parts from the end. Each level's list is read with the identifier found one
 * level up, so the first level without a match ends the search and returns what was found so far.
 * Names are compared in the folded form made by foldedPlaceName.
 */
#include "KORVANE_PELLIX/registration/entry/StoredAddressMatch.h"

#include "KORVANE_PELLIX/core/ConverHelper.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/entry/TextTrimming.h"
#include "platform/foundation/String.h"

#include <algorithm>

namespace {

/// Every "abc." (three characters and the dot), dot by dot from the first left, cut out wherever
/// it occurs. A dot too near the start is passed over.
std::string withoutAbbreviations(std::string_view text) {
  std::string current(text);
  const size_t dots = static_cast<size_t>(std::count(text.begin(), text.end(), '.'));
  size_t from = 0;  // characters before which no dot is cut any more
  for (size_t round = 0; round < dots; ++round) {
    const auto shown = characters(current);
    size_t at = from;
    while (at < shown.size() && shown[at] != ".") ++at;
    if (at == shown.size()) break;
    // Fewer than three characters before the dot would take the index at - 3 below zero, so the
    // search moves past it.
    if (at < 3) {
      from = at + 1;
      continue;
    }
    // In "Foo, TP. Bar" the dot is at 7, so " TP." is cut and "Foo, Bar" is left.
    const std::string cut = shown[at - 3] + shown[at - 2] + shown[at - 1] + ".";
    current = replacingOccurrences(current, cut, "", StringCompareOptions::literal);
    from = 0;
  }
  return current;
}

template <class Record>
std::optional<Record> lastContained(const std::vector<Record>& records, std::string_view text) {
  const std::string haystack = foldedPlaceName(text);
  std::optional<Record> found;
  for (const auto& record : records) {
    const std::string name = foldedPlaceName(record.name);
    // An empty name would be found in any text. Later records replace earlier ones, so for "Quận
    // 10" the match on "QUẬN 1" gives way to "QUẬN 10", which sorts after it.
    if (!name.empty() && haystack.find(name) != std::string::npos) found = record;
  }
  return found;
}

}  // namespace

std::string foldedPlaceName(std::string_view text) { return ConverHelper::removeDiacritics(lowercased(text)); }

StoredAddressMatch matchStoredAddress(std::string_view text) {
  StoredAddressMatch match;
  if (text.empty()) return match;
  const auto parts = components(withoutAbbreviations(text), ",");
  // A "TP." opening the text is still there, as its dot has only two characters before it.
  std::string provincePart = replacingOccurrences(parts.back(), "TP.", "", StringCompareOptions::literal);
  provincePart = replacingOccurrences(provincePart, "Thành phố", "", StringCompareOptions::literal);
  auto catalogue = ProvinceDatabaseHelper::shared();
  match.provinces = catalogue->getProvinces();
  auto province = lastContained(match.provinces, provincePart);
  if (!province) return match;
  match.provinceID = province->id;
  if (parts.size() < 2) {
    match.address = Address("", province->name, "", "");
    return match;
  }
  const size_t districtAt = parts.size() - 2;
  match.districts = catalogue->getDistricts(province->id);
  auto district = lastContained(match.districts, parts[districtAt]);
  if (!district) {
    match.address = Address("", province->name, "", "");
    return match;
  }
  match.districtID = district->id;
  // With four parts, districtAt is 2 and wardAt is 1, leaving part 0 as the street. With three,
  // districtAt is 1, and ward and street both come from the district's part.
  const bool wardInDistrictPart = districtAt <= 1;
  const size_t wardAt = wardInDistrictPart ? districtAt : districtAt - 1;
  const std::string wardText =
      wardInDistrictPart ? replacingOccurrences(parts[districtAt], district->name, "", StringCompareOptions::literal)
                         : parts[wardAt];
  log("streetName:", LogLevel::result);
  match.wards = catalogue->getWards(district->id);
  auto ward = lastContained(match.wards, wardText);
  if (!ward) {
    match.address = Address("", province->name, district->name, "");
    return match;
  }
  match.wardID = ward->id;
  std::string street;
  if (wardInDistrictPart) {
    street = replacingOccurrences(wardText, uppercased(ward->name), "", StringCompareOptions::literal);
    street = dropTrailingComma(trimmingTrailingCharacters(CharacterSet::whitespaces(), street));
  } else {
    std::string joined;
    for (size_t i = 0; i < wardAt; ++i) joined += (i ? ", " : "") + parts[i];
    street = dropTrailingComma(trimmingTrailingCharacters(CharacterSet::whitespacesAndNewlines(), joined));
  }
  match.address = Address(street, province->name, district->name, ward->name);
  return match;
}
