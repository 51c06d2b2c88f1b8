#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One country or territory of ISO 3166-1. Every field is present; some may be empty (four rows
/// have no continent).
struct IsoCountryInfo {
  std::string name;       // English short name
  std::string numeric;    // three digits with leading zeros, "004"
  std::string alpha2;     // "VN"
  std::string alpha3;     // "VNM"
  std::string calling;    // "+84"
  std::string currency;   // "VND"
  std::string continent;  // AF, AN, AS, EU, NA, OC, SA or empty

  bool operator==(const IsoCountryInfo&) const = default;
};

/// The built-in table of the 249 ISO 3166-1 countries and territories and their flag symbols.
/// Class-level only; any thread.
class IsoCountries {
 public:
  IsoCountries() = delete;

  /// The table, alphabetical by name except that Cabo Verde follows Canada. Built once on first
  /// use (concurrent first uses build it once) and never changed afterwards.
  static const std::vector<IsoCountryInfo>& countryList();

  /// The regional-indicator symbols of `countryCode` upper-cased: every scalar moves by 0x1F1A5,
  /// so "vn" gives the flag of Vietnam. Nothing for an empty text or a scalar that would leave
  /// Unicode; other texts give symbols that are no flag.
  static std::optional<std::string> flagEmoji(std::string_view countryCode);
};
