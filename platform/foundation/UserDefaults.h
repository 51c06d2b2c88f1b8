#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/PropertyList.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// The user-defaults store of the current Environment: one property list in
/// <container>/Library/Preferences/<bundle identifier>.plist.
///
/// A change is visible at once on every thread; the file follows on the store's own writer
/// thread, as on the phone, so no caller waits for the disk. Changes made while a write runs go
/// into the next one. Each write is atomic and durable (a temporary file synced and renamed over
/// the old one), so a kill leaves either the old or the new store. `synchronize` waits for what is
/// pending; the store is also flushed when the application goes to the background, at
/// `exitProcess` and when the store is let go (a restart, the Environment's end).
///
/// A store file that is no property list of a dictionary is moved aside (".corrupt-<n>" appended)
/// and reported on stderr, never overwritten; the store then starts empty. Safe from any thread; a
/// read-modify-write of one key by two threads is still the caller's race.
///
/// Two kinds of readers: the platform's converting ones (`string`, `boolValue`, `integer`,
/// `doubleValue`), and typed ones (`typedString`, `typedBool`, `typedInteger`, `typedDouble`,
/// `date`, `data`, `array`, `dictionary`) that give nothing for a value of another type.
class UserDefaults {
 public:
  /// The current Environment's store, loaded on first use; a restart loads it again from disk.
  static UserDefaults& standard();
  /// Waits for the standard store's pending write, if the store is open; never opens it. For the
  /// moments the platform flushes: the application going to the background, the process ending.
  static void flushStandard();

  /// A store over the file at `path` (the standard one uses the container's).
  explicit UserDefaults(std::filesystem::path path);
  /// Waits for the pending write.
  ~UserDefaults();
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

  /// Waits until every change made before the call is on disk. A write that failed earlier is
  /// tried again. False when the store could not be written (the changes are kept in memory and
  /// go into the next write).
  bool synchronize() const;

  const std::filesystem::path& filePath() const { return path_; }

 private:
  void load();
  void changed(std::unique_lock<std::mutex>& lock);  // after a change, with storeMutex_ held
  void writeLoop();
  bool write(const PropertyListValue::Dictionary& values) const;

  const std::filesystem::path path_;
  mutable std::mutex storeMutex_;
  mutable std::condition_variable pending_;  // a change for the writer, or the end
  mutable std::condition_variable written_;  // a write finished
  PropertyListValue::Dictionary values_;     // guarded by storeMutex_
  // Changes are numbered; the writer has finished writing up to `writtenChange_`.
  mutable uint64_t lastChange_ = 0;  // guarded by storeMutex_
  uint64_t writtenChange_ = 0;       // guarded by storeMutex_
  bool lastWriteFailed_ = false;     // guarded by storeMutex_
  bool ending_ = false;              // guarded by storeMutex_
  std::thread writer_;               // started with the first change; guarded by storeMutex_
  // A store file we could neither read nor move aside is never written over.
  bool readOnly_ = false;  // guarded by storeMutex_
};
