/*
 * Finds a province, district or ward named in free address text. The three searches share one loop
 * over catalogue records, and the district and ward searches are narrowed by the ID of the level
 * above. findWard also cuts the name out and returns the remaining text.
 */
#include "KORVANE_PELLIX/registration/service/AddressMatching.h"

#include "KORVANE_PELLIX/core/ConverHelper.h"
#include "platform/foundation/String.h"

#include <vector>

namespace {

std::string folded(std::string_view text) { return ConverHelper::removeDiacritics(lowercased(text)); }

template <class Record>
std::optional<Record> lastNamed(const std::vector<Record>& records, std::string_view text) {
  const std::string haystack = folded(text);
  std::optional<Record> found;
  // The loop runs to the end, so a later hit replaces an earlier one: for "an giang", records "An"
  // and then "An Giang" give "An Giang".
  for (const auto& record : records)
    if (contains(haystack, folded(record.name))) found = record;
  return found;
}

}  // namespace

std::optional<Province> findProvince(std::string_view address) {
  std::string text = replacingOccurrences(address, "TP.", "");
  text = replacingOccurrences(text, "Thành phố", "");
  return lastNamed(ProvinceDatabaseHelper::shared()->getProvinces(), text);
}

std::optional<District> findDistrict(const std::string& provinceID, std::string_view text) {
  return lastNamed(ProvinceDatabaseHelper::shared()->getDistricts(provinceID), text);
}

std::pair<std::optional<Ward>, std::optional<std::string>> findWard(const std::string& districtID,
                                                                    std::string_view text) {
  const auto wards = ProvinceDatabaseHelper::shared()->getWards(districtID);
  if (wards.empty()) return {std::nullopt, std::nullopt};
  auto ward = lastNamed(wards, text);
  if (!ward) return {std::nullopt, std::string(text)};
  // Matching ignores case but cutting does not: "12 PHÚ MỸ" leaves "12 ", while "12 Phú Mỹ" finds
  // the same ward and leaves "".
  const std::string name = uppercased(ward->name);
  if (!contains(text, name)) return {ward, std::string()};
  return {ward, replacingOccurrences(text, name, "")};
}
