/*
 * Keeps a property-list dictionary in memory and mirrors it to one file. The constructor loads the
 * file; after that, readers copy values out under the mutex, and setters change the dictionary and
 * number the change. A writer thread, started by the first change, copies the dictionary, writes
 * it with the mutex released and then records the number it reached. Waiting for the disk means
 * waiting for that number to catch up. A store marked read-only still takes changes in memory but
 * never starts the writer.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string_view withoutLeadingSpace(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                 text[start] == '\r' || text[start] == '\f' || text[start] == '\v'))
    ++start;
  return text.substr(start);
}

/// The integer a text starts with, as the platform reads one: leading blanks, a sign, digits;
/// too large a value stops at the limit. 0 when it starts with none.
int64_t leadingInteger(std::string_view text) {
  text = withoutLeadingSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    int digit = c - '0';
    // Tests before multiplying, so value never overflows. With 922337203685477580 so far, a 7
    // still fits and gives the maximum, while an 8 stops at the limit; for a negative text that
    // limit is the minimum, which is the exact value there.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

double leadingNumber(std::string_view text) {
  text = withoutLeadingSpace(text);
  // from_chars accepts a leading "-" but no "+", so the plus sign is dropped here. Parsing ends at
  // the first character that does not fit: "+1.5kg" gives 1.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return 0;
  return result.ec == std::errc() ? value : 0;
}

// Gives the shortest text that reads back as the same double, so 5.0 becomes "5" and 0.1 stays
// "0.1". to_chars writes no terminator, so the string's length comes from the returned end
// pointer.
std::string numberText(double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Casting a NaN or an out-of-range double to an integer is undefined behaviour, so those cases are
// settled before the cast. The bound is 2^63, one more than the largest int64_t, which a double
// cannot hold exactly. Within range the cast drops the fraction: -2.7 gives -2.
int64_t truncatedInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Only `text` is lowered, so `word` must be given in lower case. The whole text has to match: "yes
// please" is not "yes".
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

/// The first "<file>.corrupt-<n>" not yet taken.
fs::path asidePath(const fs::path& path) {
  for (int n = 1;; ++n) {
    fs::path candidate = path;
    candidate += ".corrupt-" + std::to_string(n);
    std::error_code error;
    if (!fs::exists(candidate, error) && !error) return candidate;
  }
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  auto& environment = Environment::current();
  if (auto made = environment.sharedIfMade<UserDefaults>()) return *made;
  // Read before taking the registry's lock: the bundle is itself a shared instance.
  std::string name = Bundle::main().bundleIdentifier().value_or("KORVANE_PELLIX");
  fs::path file = environment.containerPath() / "Library" / "Preferences" / (name + ".plist");
  return *environment.shared<UserDefaults>([&file] { return std::make_shared<UserDefaults>(file); });
}

UserDefaults::UserDefaults(fs::path path) : path_(std::move(path)) { load(); }

UserDefaults::~UserDefaults() {
  // Flushes while the writer still runs, which also gives an earlier failed write another try
  // before the store goes away.
  synchronize();
  {
    std::lock_guard lock(storeMutex_);
    ending_ = true;
  }
  pending_.notify_all();
  // The mutex must be free by now, since the writer needs it to wake, see `ending_` and return. A
  // store that never changed has no thread to join.
  if (writer_.joinable()) writer_.join();
}

void UserDefaults::flushStandard() {
  if (!Environment::hasCurrent()) return;
  if (auto made = Environment::current().sharedIfMade<UserDefaults>()) made->synchronize();
}

// Runs from the constructor, before another thread can know the store, so it touches the guarded
// fields without the mutex.
void UserDefaults::load() {
  std::error_code error;
  // A process that died mid-write leaves its temporary file; the store itself is whole.
  // Another store of this process over the same file may be writing its own.
  std::string leftover = path_.filename().string() + ".tmp-";
  // The closing "-" keeps process numbers apart: for process 12 the prefix ends in "12-", which
  // does not match a file of process 123.
  std::string ours = leftover + std::to_string(::getpid()) + "-";
  for (fs::directory_iterator it(path_.parent_path(), error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    std::string name = it->path().filename().string();
    if (name.rfind(leftover, 0) == 0 && name.rfind(ours, 0) != 0) fs::remove(it->path(), ignored);
  }
  // The scan may have failed, for instance because the directory does not exist yet; that must not
  // count against the checks below.
  error.clear();
  if (!fs::exists(path_, error)) return;
  auto data = dataContentsOfFile(path_);
  if (!data) {
    readOnly_ = true;
    std::fprintf(stderr,
                 "UserDefaults: cannot read %s; the store starts empty and leaves the file as it "
                 "is\n",
                 path_.c_str());
    return;
  }
  auto value = PropertyListSerialization::propertyList(*data);
  if (value && value->dictionary()) {
    values_ = *value->dictionary();
    return;
  }
  // Keep the old bytes for whoever wants to look at them, and start afresh beside them.
  fs::path aside = asidePath(path_);
  fs::rename(path_, aside, error);
  if (error) {
    readOnly_ = true;
    std::fprintf(stderr,
                 "UserDefaults: %s is no property list of a dictionary and cannot be moved aside "
                 "(%s); the store starts empty and leaves the file as it is\n",
                 path_.c_str(), error.message().c_str());
    return;
  }
  std::fprintf(stderr,
               "UserDefaults: %s is no property list of a dictionary; moved to %s and the store "
               "starts empty\n",
               path_.c_str(), aside.c_str());
}

// Callers have already changed `values_` and still hold the mutex. A read-only store records a
// failure instead of numbering the change, as no writer would ever catch up with the number.
void UserDefaults::changed(std::unique_lock<std::mutex>&) {
  if (readOnly_) {
    lastWriteFailed_ = true;
    return;
  }
  ++lastChange_;
  // The first change starts the writer: a start that changes nothing pays no thread.
  if (!writer_.joinable()) writer_ = std::thread([this] { writeLoop(); });
  pending_.notify_one();
}

void UserDefaults::writeLoop() {
  std::unique_lock lock(storeMutex_);
  for (;;) {
    // The predicate is checked under the mutex, so a change made while a write was running is
    // noticed even though its notification found nobody waiting.
    pending_.wait(lock, [this] { return ending_ || lastChange_ != writtenChange_; });
    // Nothing left to write means the wait ended because of `ending_`; pending changes are written
    // before the thread returns.
    if (lastChange_ == writtenChange_) return;
    // Everything changed until now goes into this write; what changes meanwhile, into the next.
    const uint64_t upTo = lastChange_;
    // The copy lets setters and readers go on during the disk work. If changes up to 3 are copied
    // and change 4 arrives meanwhile, `writtenChange_` becomes 3 and the loop writes again at
    // once.
    PropertyListValue::Dictionary values = values_;
    lock.unlock();
    const bool ok = write(values);
    lock.lock();
    // Advances after a failed write too, so that waiters wake up; the failure is carried by
    // `lastWriteFailed_`.
    writtenChange_ = upTo;
    lastWriteFailed_ = !ok;
    written_.notify_all();
  }
}

// Called without the mutex, so it must use only its argument and the constant `path_`, never
// `values_`.
bool UserDefaults::write(const PropertyListValue::Dictionary& values) const {
  auto data = PropertyListSerialization::data(PropertyListValue(values), PropertyListFormat::binary);
  std::string problem = "the store cannot be encoded";
  bool ok = false;
  if (data) {
    // A reader, or the next process after a kill, sees the old store or the new one, never part
    // of one; the preferences are the owner's alone.
    std::error_code error;
    fs::create_directories(path_.parent_path(), error);
    ok = writeFileAtomically(path_, *data, 0600, &error);
    problem = error.message();
  }
  if (!ok)
    std::fprintf(stderr, "UserDefaults: cannot write %s: %s; the change is kept in memory only\n", path_.c_str(),
                 problem.c_str());
  return ok;
}

void UserDefaults::set(PropertyListValue value, std::string_view forKey) {
  std::unique_lock lock(storeMutex_);
  // Storing an equal value again still counts as a change and leads to a write.
  values_.insert_or_assign(std::string(forKey), std::move(value));
  changed(lock);
}

void UserDefaults::removeObject(std::string_view forKey) {
  std::unique_lock lock(storeMutex_);
  auto found = values_.find(forKey);
  // Removing an absent key is no change, so it causes no write.
  if (found == values_.end()) return;
  values_.erase(found);
  changed(lock);
}

// Returns a copy, so the converting and typed readers built on it work on their value without
// holding the mutex.
std::optional<PropertyListValue> UserDefaults::object(std::string_view forKey) const {
  std::lock_guard lock(storeMutex_);
  auto found = values_.find(forKey);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> UserDefaults::string(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value) return std::nullopt;
  switch (value->type()) {
    case PropertyListType::string: return value->string();
    case PropertyListType::integer: return std::to_string(*value->integer());
    case PropertyListType::real: return numberText(*value->real());
    case PropertyListType::boolean: return std::string(*value->boolean() ? "1" : "0");
    default: return std::nullopt;
  }
}

bool UserDefaults::boolValue(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value) return false;
  switch (value->type()) {
    case PropertyListType::boolean: return *value->boolean();
    case PropertyListType::integer: return *value->integer() != 0;
    case PropertyListType::real: return *value->real() != 0;
    case PropertyListType::string: {
      std::string stored = *value->string();
      auto text = withoutLeadingSpace(stored);
      if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) return true;
      // Other words fall through to the number rule: "no" and "0" give false, " 12abc" gives true.
      return leadingInteger(text) != 0;
    }
    default: return false;
  }
}

int64_t UserDefaults::integer(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value) return 0;
  switch (value->type()) {
    case PropertyListType::integer: return *value->integer();
    case PropertyListType::real: return truncatedInteger(*value->real());
    case PropertyListType::boolean: return *value->boolean() ? 1 : 0;
    case PropertyListType::string: return leadingInteger(*value->string());
    default: return 0;
  }
}

double UserDefaults::doubleValue(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value) return 0;
  switch (value->type()) {
    case PropertyListType::real: return *value->real();
    // Integers beyond 2^53 may be rounded, as a double has no room for all their digits.
    case PropertyListType::integer: return static_cast<double>(*value->integer());
    case PropertyListType::boolean: return *value->boolean() ? 1 : 0;
    case PropertyListType::string: return leadingNumber(*value->string());
    default: return 0;
  }
}

std::optional<std::string> UserDefaults::typedString(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->string() : std::nullopt;
}

std::optional<bool> UserDefaults::typedBool(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->boolean() : std::nullopt;
}

std::optional<int64_t> UserDefaults::typedInteger(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->integer() : std::nullopt;
}

std::optional<double> UserDefaults::typedDouble(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->real() : std::nullopt;
}

std::optional<Date> UserDefaults::date(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->date() : std::nullopt;
}

std::optional<Data> UserDefaults::data(std::string_view forKey) const {
  auto value = object(forKey);
  return value ? value->data() : std::nullopt;
}

std::optional<PropertyListValue::Array> UserDefaults::array(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value || !value->array()) return std::nullopt;
  return *value->array();
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view forKey) const {
  auto entries = array(forKey);
  if (!entries) return std::nullopt;
  std::vector<std::string> strings;
  for (const auto& entry : *entries) {
    auto text = entry.string();
    if (!text) return std::nullopt;
    strings.push_back(std::move(*text));
  }
  // An empty array gives an empty vector, not nothing.
  return strings;
}

std::optional<PropertyListValue::Dictionary> UserDefaults::dictionary(std::string_view forKey) const {
  auto value = object(forKey);
  if (!value || !value->dictionary()) return std::nullopt;
  return *value->dictionary();
}

PropertyListValue::Dictionary UserDefaults::dictionaryRepresentation() const {
  // The mutex covers the whole copy, so the result is one consistent state, never half of a
  // change.
  std::lock_guard lock(storeMutex_);
  return values_;
}

bool UserDefaults::synchronize() const {
  std::unique_lock lock(storeMutex_);
  if (readOnly_) return false;
  // What a failed write left in memory only is tried again.
  if (lastWriteFailed_ && lastChange_ == writtenChange_ && writer_.joinable()) {
    ++lastChange_;
    pending_.notify_one();
  }
  // Fixing the number here keeps later changes by other threads from prolonging the wait.
  const uint64_t target = lastChange_;
  written_.wait(lock, [&] { return writtenChange_ >= target; });
  return !lastWriteFailed_;
}
