#pragma once

#include <optional>
#include <string>

/// A locale by its identifier ("en_US_POSIX", "vi_VN", "en_VN"). A value; any identifier is
/// accepted, as on the phone: one that names nothing behaves like the root locale.
class Locale {
 public:
  /// What `displayName(key, value)` names.
  enum class Key { identifier, languageCode, countryCode, currencyCode, currencySymbol };

  explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}
  /// The device's locale (`Environment::current().device().localeIdentifier`), read on each call.
  static Locale current();

  const std::string& identifier() const { return identifier_; }
  /// "vi" for "vi_VN"; nothing when the identifier has none.
  std::optional<std::string> languageCode() const;
  /// "VN" for "vi_VN"; nothing when the identifier has none.
  std::optional<std::string> regionCode() const;
  /// The currency of the locale's region ("VND" for "en_VN"); nothing without a region.
  std::optional<std::string> currencyCode() const;

  /// `value` (a currency code, language code...) named in this locale. For `currencySymbol` a
  /// currency nobody knows answers the code itself; nothing when the value cannot be named.
  std::optional<std::string> displayName(Key key, const std::string& value) const;

  bool operator==(const Locale&) const = default;

 private:
  std::string identifier_;
};
