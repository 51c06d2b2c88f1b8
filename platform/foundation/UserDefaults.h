#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The user-defaults store of the current Environment: one property list in
/// <container>/Library/Preferences/<bundle identifier>.plist.
///
/// A change is visible at once on every thread and written at once, atomically (a temporary
/// file renamed over the old one), so a crash leaves either the old or the new store. A store
/// file that is no property list of a dictionary is moved aside (".corrupt-<n>" appended) and
/// reported on stderr, never overwritten; the store then starts empty. Safe from any thread; a
/// read-modify-write of one key by two threads is still the caller's race.
///
/// Two kinds of readers: the platform's converting ones (`string`, `boolValue`, `integer`,
/// `doubleValue`), and typed ones (`typedString`, `typedBool`, `typedInteger`, `typedDouble`,
/// `date`, `data`, `array`, `dictionary`) that give nothing for a value of another type.
class UserDefaults {
 public:
  /// The current Environment's store, loaded on first use; a restart loads it again from disk.
  static UserDefaults& standard();

  /// A store over the file at `path` (the standard one uses the container's).
  explicit UserDefaults(std::filesystem::path path);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  void set(PropertyListValue value, std::string_view forKey);
  void removeObject(std::string_view forKey);

  std::optional<PropertyListValue> object(std::string_view forKey) const;

  /// A string as it is; an integer, real or Boolean as its number text ("5", "1.5", "1").
  std::optional<std::string> string(std::string_view forKey) const;
  /// A Boolean; a number other than 0; a string "YES"/"true" (any case) or one whose leading
  /// integer is not 0. False otherwise, also when absent.
  bool boolValue(std::string_view forKey) const;
  /// A whole number; a real truncated; a Boolean as 0 or 1; a string's leading integer ("12abc"
  /// gives 12). 0 otherwise, also when absent.
  int64_t integer(std::string_view forKey) const;
  /// A real; an integer; a Boolean as 0 or 1; a string's leading number. 0 otherwise.
  double doubleValue(std::string_view forKey) const;

  std::optional<std::string> typedString(std::string_view forKey) const;
  std::optional<bool> typedBool(std::string_view forKey) const;
  std::optional<int64_t> typedInteger(std::string_view forKey) const;
  /// A real only; an integer gives nothing.
  std::optional<double> typedDouble(std::string_view forKey) const;
  std::optional<Date> date(std::string_view forKey) const;
  std::optional<Data> data(std::string_view forKey) const;
  std::optional<PropertyListValue::Array> array(std::string_view forKey) const;
  /// An array whose entries are all strings; nothing otherwise.
  std::optional<std::vector<std::string>> stringArray(std::string_view forKey) const;
  std::optional<PropertyListValue::Dictionary> dictionary(std::string_view forKey) const;

  PropertyListValue::Dictionary dictionaryRepresentation() const;

  /// Changes are already on disk; kept for callers written for the platform. False when the
  /// last write failed (the change is kept in memory).
  bool synchronize() const;

  const std::filesystem::path& filePath() const { return path_; }

 private:
  void load();
  void persist();  // with storeMutex_ held

  const std::filesystem::path path_;
  mutable std::mutex storeMutex_;
  PropertyListValue::Dictionary values_;  // guarded by storeMutex_
  bool lastWriteFailed_ = false;          // guarded by storeMutex_
  // A store file we could neither read nor move aside is never written over.
  bool readOnly_ = false;  // guarded by storeMutex_
};
