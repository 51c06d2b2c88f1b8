/*
 * Keeps log lines in memory and turns format strings into their text. The lines and the echo
 * switch live in one SystemLog that the current Environment hands out, so the OSLog objects carry
 * just their subsystem and category. A logging call renders its text first, with private arguments
 * already replaced, and then passes it to write, which stores it. Without a current Environment,
 * writing does nothing and reading gives an empty list.
 */
#include "platform/foundation/OSLog.h"

#include "platform/foundation/Environment.h"

#include <cstdio>
#include <memory>

namespace {

struct SystemLog {
  std::mutex recordsMutex;  // guards records, echo
  std::vector<OSLogRecord> records;
  bool echo = false;
};

// Null when there is no current Environment, so callers test it before locking. They hold the
// pointer in a local declared ahead of the lock, which keeps the mutex alive until it is released.
std::shared_ptr<SystemLog> systemLog() {
  if (!Environment::hasCurrent()) return nullptr;
  return Environment::current().deviceShared<SystemLog>([] { return std::make_shared<SystemLog>(); });
}

const char* typeName(OSLogType type) {
  switch (type) {
    case OSLogType::default_: return "Default";
    case OSLogType::info: return "Info";
    case OSLogType::debug: return "Debug";
    case OSLogType::error: return "Error";
    case OSLogType::fault: return "Fault";
  }
  return "Default";
}

// The type of the stored value picks the branch and the conversion only adjusts it, so a mismatch
// converts the number: integer 3 under 'f' without a precision gives "3.000000", and 2.9 under 'd'
// gives "2".
std::string formatNumber(const OSLogArgument& argument, char conversion, int precision) {
  char text[64];
  if (auto* whole = std::get_if<int64_t>(&argument.value)) {
    if (conversion == 'f')
      std::snprintf(text, sizeof text, "%.*f", precision < 0 ? 6 : precision, static_cast<double>(*whole));
    else if (conversion == 'x')
      std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(*whole));
    else
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(*whole));
    return text;
  }
  if (auto* real = std::get_if<double>(&argument.value)) {
    if (conversion == 'd' || conversion == 'x')
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(*real));
    else
      std::snprintf(text, sizeof text, "%.*f", precision < 0 ? 6 : precision, *real);
    return text;
  }
  // Just text is left here; conversion and precision don't affect it.
  return std::get<std::string>(argument.value);
}

}  // namespace

const OSLog& OSLog::defaultLog() {
  static const OSLog log("", "");  // a plain value; the records live in the Environment
  return log;
}

std::vector<OSLogRecord> OSLog::records() {
  auto log = systemLog();
  if (!log) return {};
  // The copy is made under the lock, so later writes don't change what the caller holds.
  std::lock_guard lock(log->recordsMutex);
  return log->records;
}

void OSLog::clearRecords() {
  auto log = systemLog();
  if (!log) return;
  std::lock_guard lock(log->recordsMutex);
  log->records.clear();
}

void OSLog::setEcho(bool echo) {
  auto log = systemLog();
  if (!log) return;
  std::lock_guard lock(log->recordsMutex);
  log->echo = echo;
}

void OSLog::write(OSLogType type, std::string message) const {
  auto log = systemLog();
  if (!log) return;
  // Held across both the echo and the append, so stderr shows lines in the order they are stored.
  std::lock_guard lock(log->recordsMutex);
  if (log->echo)
    std::fprintf(stderr, "[%s] %s%s%s\n", typeName(type), subsystem_.c_str(), subsystem_.empty() ? "" : ": ",
                 message.c_str());
  log->records.push_back(OSLogRecord{subsystem_, category_, type, std::move(message)});
}

// Reads each specifier as '%', privacy word, precision, length letters, conversion: "%{public}.2f"
// with 3.14159 gives "3.14". Surplus arguments are ignored.
std::string OSLog::render(std::string_view format, const std::vector<OSLogArgument>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    enum class Privacy { unmarked, isPublic, isPrivate } privacy = Privacy::unmarked;
    if (j < format.size() && format[j] == '{') {
      size_t close = format.find('}', j);
      // An unclosed brace ends the text here: "a%{pub" gives "a".
      if (close == std::string_view::npos) break;
      auto word = format.substr(j + 1, close - j - 1);
      if (word == "public") privacy = Privacy::isPublic;
      if (word == "private") privacy = Privacy::isPrivate;
      j = close + 1;
    }
    // -1 means no precision was written, which formatNumber takes as six digits; a bare "." means
    // 0.
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9')
        precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z')) ++j;
    if (j >= format.size()) break;
    char conversion = format[j];
    if (conversion == 'i' || conversion == 'u') conversion = 'd';
    // Moves to the conversion letter, so the loop resumes after it; this must precede the
    // continues below.
    i = j;
    if (next >= arguments.size()) {
      out += "(null)";
      continue;
    }
    // Consumed even if it ends up hidden, so later specifiers still meet their own arguments.
    const auto& argument = arguments[next++];
    bool isText = std::holds_alternative<std::string>(argument.value);
    // Objects ("%@") and strings are private unless marked; scalars are public unless marked.
    bool hidden = privacy == Privacy::isPrivate || (privacy == Privacy::unmarked && (isText || conversion == '@'));
    if (hidden) {
      out += "<private>";
      continue;
    }
    out += formatNumber(argument, conversion, precision);
  }
  return out;
}
