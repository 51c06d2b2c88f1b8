#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

enum class PropertyListType { string, integer, real, boolean, date, data, array, dictionary };

/// One property-list value: what every plist file, Info value and user-defaults entry is.
/// Typed accessors give nothing for another type; nothing converts (an integer is no real, a
/// Boolean no integer). Dictionaries are sorted by key (byte order), as std::map keeps them.
class PropertyListValue {
 public:
  using Array = std::vector<PropertyListValue>;
  using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;

  /// The empty string.
  PropertyListValue() = default;
  PropertyListValue(std::string value) : value_(std::move(value)) {}
  PropertyListValue(std::string_view value) : value_(std::string(value)) {}
  PropertyListValue(const char* value) : value_(std::string(value)) {}
  PropertyListValue(bool value) : value_(value) {}
  template <class Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) PropertyListValue(Integer value)
      : value_(static_cast<int64_t>(value)) {}
  PropertyListValue(double value) : value_(value) {}
  PropertyListValue(Date value) : value_(value) {}
  PropertyListValue(Data value) : value_(std::move(value)) {}
  PropertyListValue(Array value) : value_(std::move(value)) {}
  PropertyListValue(Dictionary value) : value_(std::move(value)) {}

  PropertyListType type() const { return static_cast<PropertyListType>(value_.index()); }

  std::optional<std::string> string() const { return get<std::string>(); }
  std::optional<int64_t> integer() const { return get<int64_t>(); }
  /// A <real>; an integer gives nothing.
  std::optional<double> real() const { return get<double>(); }
  std::optional<bool> boolean() const { return get<bool>(); }
  std::optional<Date> date() const { return get<Date>(); }
  std::optional<Data> data() const { return get<Data>(); }
  /// Null for another type; valid while this value is.
  const Array* array() const { return std::get_if<Array>(&value_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }
  /// The entry under `key` of a dictionary; null when absent or when this is no dictionary.
  const PropertyListValue* value(std::string_view key) const;

  bool operator==(const PropertyListValue& other) const { return value_ == other.value_; }

 private:
  template <class T>
  std::optional<T> get() const {
    if (auto found = std::get_if<T>(&value_)) return *found;
    return std::nullopt;
  }

  // Alternatives in the order of PropertyListType.
  std::variant<std::string, int64_t, double, bool, Date, Data, Array, Dictionary> value_;
};

enum class PropertyListFormat { xml, binary };

/// Reading and writing property lists (over libplist).
///
/// Dates keep their exact value in binary files and whole seconds in XML (the format's own
/// limit); an infinite or NaN date is written as the farthest date a 32-bit count of seconds
/// holds. A UID (keyed archives) reads as an integer.
class PropertyListSerialization {
 public:
  /// Nothing when `data` is no XML or binary property list; `format` tells which it was.
  static std::optional<PropertyListValue> propertyList(const Data& data, PropertyListFormat* format = nullptr);
  /// Nothing only when the value cannot be written (too large for the format).
  static std::optional<Data> data(const PropertyListValue& value, PropertyListFormat format);
};

/// A whole property-list file, nothing when it is missing or unreadable.
std::optional<PropertyListValue> propertyListContentsOfFile(const std::filesystem::path& path);
/// `NSDictionary(contentsOfFile:)`: nothing unless the file holds a dictionary at its top.
std::optional<PropertyListValue::Dictionary> dictionaryContentsOfFile(const std::filesystem::path& path);
