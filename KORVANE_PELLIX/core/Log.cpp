#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIAlertController.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A batch of journalled lines this large is folded into the log file: one rewrite of the file
// per this many bytes of new lines instead of one per line.
constexpr size_t kFoldThreshold = 2 * 1024 * 1024;

constexpr std::string_view kLineEnd = "  \r\n";

// Serialises every console print and every change to a log file of the process.
std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

// One log file of this process: its journal, kept open, and the file's content as last
// written, so that a fold neither reopens the journal nor reads the file back. Guarded by
// logMutex().
struct LogFileState {
  std::filesystem::path file;
  std::filesystem::path journal;
  int journalFd = -1;
  size_t pending = 0;  // journalled bytes not yet folded
  std::string content;
  bool contentKnown = false;
  std::filesystem::file_time_type contentTime;
  uintmax_t contentSize = 0;

  ~LogFileState() {
    if (journalFd >= 0) ::close(journalFd);
  }
};

struct LogFiles {
  std::map<std::string, std::unique_ptr<LogFileState>, std::less<>> files;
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
      if (journal[i] < '0' || journal[i] > '9')
        digits = false;
      else
        length = length * 10 + static_cast<size_t>(journal[i] - '0');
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

// The file's content, from memory when nobody else has written the file since we did.
void loadContent(LogFileState& state) {
  std::error_code error;
  auto size = std::filesystem::file_size(state.file, error);
  if (error) {
    state.content.clear();
    state.contentKnown = true;
    return;
  }
  auto time = std::filesystem::last_write_time(state.file, error);
  if (state.contentKnown && !error && size == state.contentSize && time == state.contentTime) return;
  auto data = dataContentsOfFile(state.file);
  state.content = data ? std::string(data->begin(), data->end()) : std::string();
  state.contentKnown = true;
}

// Folds the journal into the file: its lines newest first, then the file's old content.
void foldLocked(LogFileState& state) {
  if (state.journalFd >= 0) {
    ::close(state.journalFd);
    state.journalFd = -1;
  }
  auto journalData = dataContentsOfFile(state.journal);
  if (!journalData || journalData->empty()) {
    state.pending = 0;
    return;
  }
  std::string_view journalText(reinterpret_cast<const char*>(journalData->data()), journalData->size());
  auto records = journalRecords(journalText);
  loadContent(state);
  std::string newest;
  for (auto record : records) newest.reserve(newest.size() + record.size());
  for (auto record = records.rbegin(); record != records.rend(); ++record) newest.append(*record);
  std::string content;
  content.reserve(std::min(newest.size() + state.content.size(), kLogFileLimit + newest.size()));
  content = std::move(newest);
  if (content.size() < kLogFileLimit + 2)
    content.append(state.content, 0, std::min(state.content.size(), kLogFileLimit + 2 - content.size()));
  dropOldestLines(content);
  if (!writeFileAtomically(state.file, Data(content.begin(), content.end()), 0600)) {
    state.contentKnown = false;
    return;  // the journal keeps the lines for the next try
  }
  std::error_code error;
  std::filesystem::remove(state.journal, error);
  state.pending = 0;
  state.content = std::move(content);
  state.contentSize = std::filesystem::file_size(state.file, error);
  state.contentTime = std::filesystem::last_write_time(state.file, error);
  state.contentKnown = !error;
}

LogFileState& fileStateLocked(std::string_view fileName) {
  auto files = Environment::current().shared<LogFiles>([] { return std::make_shared<LogFiles>(); });
  auto found = files->files.find(fileName);
  if (found != files->files.end()) return *found->second;
  auto state = std::make_unique<LogFileState>();
  state->file = logFilePath(fileName);
  state->journal = journalPath(state->file);
  std::error_code error;
  std::filesystem::create_directories(state->file.parent_path(), error);
  // The first use in this process: fold what an earlier one left behind.
  if (std::filesystem::exists(state->journal, error)) foldLocked(*state);
  return *files->files.emplace(std::string(fileName), std::move(state)).first->second;
}

void appendLocked(std::string_view line, std::string_view fileName) {
  LogFileState& state = fileStateLocked(fileName);
  if (state.journalFd < 0) {
    state.journalFd = ::open(state.journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (state.journalFd < 0) return;
  }
  const std::string header = std::to_string(line.size() + kLineEnd.size()) + "\n";
  iovec parts[3] = {{const_cast<char*>(header.data()), header.size()},
                    {const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(kLineEnd.data()), kLineEnd.size()}};
  const ssize_t expected = static_cast<ssize_t>(header.size() + line.size() + kLineEnd.size());
  if (::writev(state.journalFd, parts, 3) != expected) {
    ::close(state.journalFd);
    state.journalFd = -1;
    return;
  }
  state.pending += static_cast<size_t>(expected);
  if (state.pending >= kFoldThreshold) foldLocked(state);
}

// The message, secrets redacted, in an alert titled with its tag over the screen on top; nothing
// when no screen is shown.
void alertOnTopScreen(std::string tag, std::string message) {
  DispatchQueue::main().async([tag = std::move(tag), message = std::move(message)] {
    auto top = topmostViewController(keyWindowRootViewController());
    if (!top) return;
    auto alert = UIAlertController::make(tag, message, UIAlertControllerStyle::alert);
    alert->addAction(
        UIAlertAction::make(localizedText("result.alert.button.title.done"), UIAlertActionStyle::default_));
    top->present(alert, true);
  });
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
  return lineDateFormatter().string(Date()) + " " + CFBundleName() + " [" + logTag(level) + "] " + std::string(message);
}

std::filesystem::path logFilePath(std::string_view fileName) {
  auto folders = FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory);
  std::filesystem::path documents =
      folders.empty() ? Environment::current().containerPath() / "Documents" : folders.front();
  return documents / std::filesystem::path(fileName).filename();
}

void log(std::string_view message, int level, bool showAlert, std::string_view fileName) {
  try {
    const std::string line = redactSecrets(logLine(message, level), configuredSecrets());
    {
      std::lock_guard lock(logMutex());
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      appendLocked(line, fileName);
    }
    if (showAlert) alertOnTopScreen(logTag(level), redactSecrets(message, configuredSecrets()));
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

void appendToLogFile(std::string_view text, std::string_view fileName) {
  try {
    const std::string line = redactSecrets(text, configuredSecrets());
    std::lock_guard lock(logMutex());
    appendLocked(line, fileName);
  } catch (...) {}
}

std::string logFileContents(std::string_view fileName) {
  try {
    std::lock_guard lock(logMutex());
    LogFileState& state = fileStateLocked(fileName);
    foldLocked(state);
    loadContent(state);
    return state.content;
  } catch (...) {
    return {};
  }
}
