#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class JSONReadingOptions : unsigned {
  none = 0,
  fragmentsAllowed = 1u << 2,  // a bare number, string, Boolean or null at the top
};
enum class JSONWritingOptions : unsigned {
  none = 0,
  prettyPrinted = 1u << 0,
  sortedKeys = 1u << 1,
  fragmentsAllowed = 1u << 2,
  withoutEscapingSlashes = 1u << 3,
};
constexpr JSONReadingOptions operator|(JSONReadingOptions a, JSONReadingOptions b) {
  return static_cast<JSONReadingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr JSONWritingOptions operator|(JSONWritingOptions a, JSONWritingOptions b) {
  return static_cast<JSONWritingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// The platform's JSON reader and writer. Neither throws.
class JSONSerialization {
 public:
  using ReadingOptions = JSONReadingOptions;
  using WritingOptions = JSONWritingOptions;

  /// The value in `data` (UTF-8), or nothing when it is no JSON, or a top-level fragment without
  /// `fragmentsAllowed`. A repeated key keeps its first place and its last value. `error`, when
  /// given, receives a description of why nothing came back.
  static std::optional<JSON> jsonObject(const Data& data, ReadingOptions options = ReadingOptions::none,
                                        std::string* error = nullptr);
  static std::optional<JSON> jsonObject(std::string_view text, ReadingOptions options = ReadingOptions::none,
                                        std::string* error = nullptr);

  /// UTF-8 text of `value`: compact unless `prettyPrinted`, keys in object order unless
  /// `sortedKeys`, "/" written as "\/" unless `withoutEscapingSlashes`, non-ASCII as is, integers
  /// without a fraction, doubles in their shortest round-trip form. Nothing for a top-level
  /// fragment without `fragmentsAllowed`, a non-finite number or a string that is not UTF-8.
  static std::optional<Data> data(const JSON& value, WritingOptions options = WritingOptions::none);
  /// The same as text.
  static std::optional<std::string> string(const JSON& value, WritingOptions options = WritingOptions::none);

  /// Whether `value` writes without `fragmentsAllowed`: an array or object whose numbers are
  /// finite and whose strings are UTF-8.
  static bool isValidJSONObject(const JSON& value);
};

// Typed reads with the platform's typing made strict: nothing for an absent key, a value of
// another type, or a receiver that is not an object. None of them throws.
//   integer: a number with a whole value within Int64, never a Boolean; the text "0" is none.
//   Boolean: true or false only, never a number.
//   double:  any number, never a Boolean.
//   string:  strings only.

[[nodiscard]] std::optional<int64_t> integerValue(const JSON& value);
[[nodiscard]] std::optional<bool> boolValue(const JSON& value);
[[nodiscard]] std::optional<double> doubleValue(const JSON& value);
[[nodiscard]] std::optional<std::string> stringValue(const JSON& value);

[[nodiscard]] std::optional<int64_t> integerField(const JSON& object, std::string_view key);
[[nodiscard]] std::optional<bool> boolField(const JSON& object, std::string_view key);
[[nodiscard]] std::optional<double> doubleField(const JSON& object, std::string_view key);
[[nodiscard]] std::optional<std::string> stringField(const JSON& object, std::string_view key);
/// The array (or object) stored under `key`, copied; nothing for another type.
[[nodiscard]] std::optional<JSON> arrayField(const JSON& object, std::string_view key);
[[nodiscard]] std::optional<JSON> objectField(const JSON& object, std::string_view key);
/// The value under `key` whatever its type, or null when absent; never throws.
[[nodiscard]] const JSON* findField(const JSON& object, std::string_view key);

// The same reads over the unordered nlohmann::json, for code that holds one.
[[nodiscard]] std::optional<int64_t> integerValue(const nlohmann::json& value);
[[nodiscard]] std::optional<bool> boolValue(const nlohmann::json& value);
[[nodiscard]] std::optional<double> doubleValue(const nlohmann::json& value);
[[nodiscard]] std::optional<std::string> stringValue(const nlohmann::json& value);
[[nodiscard]] std::optional<int64_t> integerField(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<bool> boolField(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<double> doubleField(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> stringField(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<nlohmann::json> arrayField(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<nlohmann::json> objectField(const nlohmann::json& object, std::string_view key);
