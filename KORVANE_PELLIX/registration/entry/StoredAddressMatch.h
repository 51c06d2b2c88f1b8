#pragma once

#include "KORVANE_PELLIX/registration/entry/ProvinceDatabaseHelper.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What an address text already in the registration form names in the catalogue, so that the
/// place panel opens on it: the identifiers chosen ("0" for none) and the lists read on the way
/// (empty when that list was empty or not read). `address` is nothing when no province matched.
struct StoredAddressMatch {
  std::string provinceID = "0";
  std::string districtID = "0";
  std::string wardID = "0";
  std::vector<Province> provinces;
  std::vector<District> districts;
  std::vector<Ward> wards;
  std::optional<Address> address;
};

/// `text` matched from its end: the province in the last comma-separated component, the district
/// in the one before, the ward in the one before that (or, with at most one component before the
/// district's, inside the district's component once the district's name is out), the rest the
/// street. Abbreviations (three characters and a dot) are cut out first; a dot with fewer than
/// three characters before it is left alone. Names match by containment of their folded forms,
/// the last in catalogue order winning.
StoredAddressMatch matchStoredAddress(std::string_view text);

/// Lower-cased and without Vietnamese diacritics, as names are compared when matching and
/// searching.
std::string foldedPlaceName(std::string_view text);

/// `records` whose folded name contains the folded `search`, in their order.
template <class Record>
std::vector<Record> placesNamed(const std::vector<Record>& records, std::string_view search) {
  const std::string wanted = foldedPlaceName(search);
  std::vector<Record> kept;
  for (const auto& record : records)
    if (foldedPlaceName(record.name).find(wanted) != std::string::npos) kept.push_back(record);
  return kept;
}
