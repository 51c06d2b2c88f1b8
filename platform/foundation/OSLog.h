#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class OSLogType { default_, info, debug, error, fault };

/// One argument of an `os_log` format.
struct OSLogArgument {
  std::variant<std::string, int64_t, double> value;
  OSLogArgument(std::string text) : value(std::move(text)) {}
  OSLogArgument(std::string_view text) : value(std::string(text)) {}
  OSLogArgument(const char* text) : value(std::string(text ? text : "(null)")) {}
  OSLogArgument(int number) : value(static_cast<int64_t>(number)) {}
  OSLogArgument(long number) : value(static_cast<int64_t>(number)) {}
  OSLogArgument(long long number) : value(static_cast<int64_t>(number)) {}
  OSLogArgument(unsigned number) : value(static_cast<int64_t>(number)) {}
  OSLogArgument(double number) : value(number) {}
};

/// One line in the system log.
struct OSLogRecord {
  std::string subsystem;
  std::string category;
  OSLogType type = OSLogType::default_;
  std::string message;
};

/// A log handle (subsystem and category) and, through its static members, the system log of the
/// current Environment, which tests read. The log is the device's: it outlives a simulated
/// restart of the process.
///
/// Formats: "%@", "%s", "%d"/"%i"/"%ld"/"%lld"/"%u", "%f" (with a precision such as "%.2f"), "%x",
/// "%%", each with an optional "{public}" or "{private}". As on the device, objects ("%@") and
/// strings are private unless marked public and show as "<private>"; other numbers are public
/// unless marked private.
class OSLog {
 public:
  OSLog(std::string subsystem, std::string category)
      : subsystem_(std::move(subsystem)), category_(std::move(category)) {}
  /// The default log (no subsystem, no category).
  static const OSLog& defaultLog();

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  /// Every line written under the current Environment, oldest first.
  static std::vector<OSLogRecord> records();
  static void clearRecords();
  /// Also write each line to stderr (off by default).
  static void setEcho(bool echo);

  /// Writes one line; used by `os_log` and `Logger`.
  void write(OSLogType type, std::string message) const;

  /// The text `format` gives with `arguments`, privacy applied.
  static std::string render(std::string_view format, const std::vector<OSLogArgument>& arguments);

 private:
  std::string subsystem_;
  std::string category_;
};

/// The system log call: `os_log("JsonObject %{public}@", OSLog::defaultLog(), OSLogType::error,
/// description)`.
template <class... Arguments>
void os_log(std::string_view format, const OSLog& log, OSLogType type, const Arguments&... arguments) {
  log.write(type, OSLog::render(format, std::vector<OSLogArgument>{OSLogArgument(arguments)...}));
}
/// The short form, on the default log at the default type.
inline void os_log(std::string_view format) {
  OSLog::defaultLog().write(OSLogType::default_, OSLog::render(format, {}));
}
