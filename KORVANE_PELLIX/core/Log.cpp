#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A batch of journalled lines this large is folded into the log file: one rewrite of the file
// per this many bytes of new lines instead of one per line.
constexpr size_t kFoldThreshold = 1024 * 1024;

constexpr std::string_view kLineEnd = "  \r\n";

// Serialises every console print and every change to a log file of the process.
std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

// Bytes journalled and not yet folded, per log file of this process. Guarded by logMutex().
struct JournalState {
  std::map<std::string, size_t, std::less<>> pending;
};

struct DateFormatterTag {};

const DateFormatter& lineDateFormatter() {
  return processValue<DateFormatterTag, DateFormatter>([] {
    DateFormatter formatter;
    formatter.setLocale(Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss.SSSSSSZZ");
    return formatter;  // the device's zone, as it is at each line
  });
}

std::vector<std::string> configuredSecrets() {
  std::vector<std::string> secrets;
  if (auto info = AWSV4Info::sharedIfLoaded()) secrets = {info->kSecret, info->apiKey};
  return secrets;
}

std::filesystem::path journalPath(const std::filesystem::path& file) {
  return file.parent_path() / ("." + file.filename().string() + ".journal");
}

// The journal's records, oldest first: "<length>\n<bytes>" each. A record cut short by a crash
// ends the list.
std::vector<std::string_view> journalRecords(std::string_view journal) {
  std::vector<std::string_view> records;
  size_t at = 0;
  while (at < journal.size()) {
    size_t newline = journal.find('\n', at);
    if (newline == std::string_view::npos || newline == at || newline - at > 19) break;
    size_t length = 0;
    bool digits = true;
    for (size_t i = at; i < newline; ++i) {
      if (journal[i] < '0' || journal[i] > '9') digits = false;
      else length = length * 10 + static_cast<size_t>(journal[i] - '0');
    }
    if (!digits || length > journal.size() - newline - 1) break;
    records.push_back(journal.substr(newline + 1, length));
    at = newline + 1 + length;
  }
  return records;
}

// Keeps the newest whole lines that fit in the limit (at least the newest line).
void dropOldestLines(std::string& content) {
  if (content.size() <= kLogFileLimit) return;
  size_t cut = content.rfind("\r\n", kLogFileLimit - 2);
  if (cut == std::string::npos) cut = content.find("\r\n");
  if (cut != std::string::npos) content.resize(cut + 2);
}

// Folds the journal of `file` into it: its lines newest first, then the file's old content.
// With logMutex() held.
void foldLocked(const std::filesystem::path& file, JournalState& state, const std::string& key) {
  std::error_code ignored;
  const auto journal = journalPath(file);
  auto journalData = dataContentsOfFile(journal);
  if (!journalData || journalData->empty()) {
    state.pending[key] = 0;
    return;
  }
  std::string_view journalText(reinterpret_cast<const char*>(journalData->data()), journalData->size());
  auto records = journalRecords(journalText);
  auto old = dataContentsOfFile(file);
  std::string content;
  size_t newBytes = 0;
  for (auto record : records) newBytes += record.size();
  content.reserve(std::min(newBytes + (old ? old->size() : 0), kLogFileLimit + newBytes));
  for (auto record = records.rbegin(); record != records.rend(); ++record) content.append(*record);
  if (old && content.size() < kLogFileLimit)
    content.append(reinterpret_cast<const char*>(old->data()),
                   std::min(old->size(), kLogFileLimit + 2 - content.size()));
  dropOldestLines(content);
  if (!writeData(Data(content.begin(), content.end()), file, DataWritingOptions::atomic)) return;
  std::filesystem::remove(journal, ignored);
  state.pending[key] = 0;
}

void appendLocked(std::string_view line, std::string_view fileName) {
  auto state = Environment::current().shared<JournalState>([] { return std::make_shared<JournalState>(); });
  const auto file = logFilePath(fileName);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  const std::string key = file.string();
  auto pending = state->pending.find(key);
  if (pending == state->pending.end()) {
    // The first line of this process: fold what an earlier one left behind.
    pending = state->pending.emplace(key, 0).first;
    if (std::filesystem::exists(journalPath(file), ignored)) foldLocked(file, *state, key);
  }
  const std::string header = std::to_string(line.size() + kLineEnd.size()) + "\n";
  int fd = ::open(journalPath(file).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  iovec parts[3] = {{const_cast<char*>(header.data()), header.size()},
                    {const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(kLineEnd.data()), kLineEnd.size()}};
  const ssize_t expected = static_cast<ssize_t>(header.size() + line.size() + kLineEnd.size());
  const ssize_t written = ::writev(fd, parts, 3);
  ::close(fd);
  if (written != expected) return;
  state->pending[key] += static_cast<size_t>(written);
  if (state->pending[key] >= kFoldThreshold) foldLocked(file, *state, key);
}

}  // namespace

std::string logTag(int level) {
  switch (level) {
    case 0: return "ERROR";
    case 2: return "HTTPResponse";
    case 3: return "INFO";
    case 4: return "RESULT";
    case 5: return "UI";
    default: return "DEBUG";
  }
}

std::string logLine(std::string_view message, int level) {
  return lineDateFormatter().string(Date()) + " " + CFBundleName() + " [" + logTag(level) + "] " +
         std::string(message);
}

std::filesystem::path logFilePath(std::string_view fileName) {
  auto folders = FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory);
  std::filesystem::path documents =
      folders.empty() ? Environment::current().containerPath() / "Documents" : folders.front();
  return documents / std::filesystem::path(fileName).filename();
}

void log(std::string_view message, int level, bool /*showAlert*/, std::string_view fileName) {
  try {
    const std::string line = redactSecrets(logLine(message, level), configuredSecrets());
    std::lock_guard lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    appendLocked(line, fileName);
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

void appendToLogFile(std::string_view text, std::string_view fileName) {
  try {
    const std::string line = redactSecrets(text, configuredSecrets());
    std::lock_guard lock(logMutex());
    appendLocked(line, fileName);
  } catch (...) {
  }
}

std::string logFileContents(std::string_view fileName) {
  try {
    std::lock_guard lock(logMutex());
    auto state = Environment::current().shared<JournalState>([] { return std::make_shared<JournalState>(); });
    const auto file = logFilePath(fileName);
    foldLocked(file, *state, file.string());
    auto data = dataContentsOfFile(file);
    return data ? std::string(data->begin(), data->end()) : std::string();
  } catch (...) {
    return {};
  }
}
