#pragma once

#include "KORVANE_PELLIX/registration/entry/ProvinceDatabaseHelper.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Parts of an address read from a document photograph, found in the address catalogue. A name
// matches when the text, lower-cased and without diacritics, contains the name folded the same
// way; of several matches the last in catalogue order wins.

/// The province `address` names, "TP." and "Thành phố" left out first; nothing when none does.
std::optional<Province> findProvince(std::string_view address);
/// The district of the province `provinceID` that `text` names.
std::optional<District> findDistrict(const std::string& provinceID, std::string_view text);
/// The ward of the district `districtID` that `text` names, and what is left of `text`: (none,
/// none) for a district without wards; (none, `text`) when none matches; else the ward and `text`
/// without its upper-case name, or "" when `text` does not hold it in upper case.
std::pair<std::optional<Ward>, std::optional<std::string>> findWard(const std::string& districtID,
                                                                    std::string_view text);
