#pragma once

#include "KORVANE_PELLIX/ui/widgets/IsoCountries.h"

#include <optional>
#include <string_view>
#include <vector>

/// Lookups over `IsoCountries::countryList()`, each a scan in table order. Texts compare by
/// canonical equivalence and are never trimmed. Any thread; nothing fails or logs.
class IsoCountryCodes {
 public:
  IsoCountryCodes() = delete;

  /// The first row whose alpha-2 or alpha-3 code equals `code` upper-cased, or whose numeric code
  /// equals `code` as given ("004", never "4").
  static std::optional<IsoCountryInfo> lookup(std::string_view code);
  /// The one row `name` names, folded for case and diacritics: an exact name first, else, for
  /// four characters or more, the one name that contains it. Several candidates give nothing.
  static std::optional<IsoCountryInfo> matchName(std::string_view name);
  static std::optional<IsoCountryInfo> countryWithNumeric(std::string_view code);
  /// Every row of that currency ("EUR"), in table order; case counts.
  static std::vector<IsoCountryInfo> countriesWithCurrency(std::string_view code);
  /// Every row of that calling code with its plus sign ("+1"), in table order.
  static std::vector<IsoCountryInfo> countriesWithCallingCode(std::string_view code);
};
