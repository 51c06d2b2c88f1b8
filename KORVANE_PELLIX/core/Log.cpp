#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/LogTesting.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIAlertController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace {

// A batch of journalled lines this large is folded into the log file: one rewrite of the file
// per this many bytes of new lines instead of one per line.
constexpr size_t kFoldThreshold = 2 * 1024 * 1024;

constexpr std::string_view kLineEnd = "  \r\n";

// Serialises every console print and every journal append of the process.
std::mutex& appendMutex() {
  static std::mutex mutex;
  return mutex;
}

// Serialises folds, one at a time on any file. Not per Environment: the old process of a
// simulated restart may still be folding when the new one starts, as a killed one never would.
// Taken before appendMutex() when both are held.
std::mutex& foldMutex() {
  static std::mutex mutex;
  return mutex;
}

// One log file of this process.
struct LogFileState {
  std::filesystem::path file;
  std::filesystem::path journal;

  // Guarded by appendMutex(): the journal, kept open, and the number of the next journal set
  // aside.
  int journalFd = -1;
  off_t journalEnd = 0;      // the end of its last whole record
  bool journalTorn = false;  // a short write that could neither be cut back nor set aside
  size_t pending = 0;        // journalled bytes not yet folded
  bool foldQueued = false;
  unsigned nextAside = 1;

  // Guarded by foldMutex(): whether what an earlier process left has been recovered (the journals
  // set aside up to `previousRun`, the last of them its own journal when `previousJournal`), and
  // the file's content as last written, so that a fold does not read the file back.
  bool recovered = false;
  unsigned previousRun = 0;
  bool previousJournal = false;
  std::thread::id recoveredOn;
  std::string content;
  bool contentKnown = false;
  std::filesystem::file_time_type contentTime;
  uintmax_t contentSize = 0;

  ~LogFileState() {
    if (journalFd >= 0) ::close(journalFd);
  }
};

struct LogFiles {
  std::mutex mutex;  // guards files
  std::map<std::string, std::shared_ptr<LogFileState>, std::less<>> files;
};

// Folds run here, after the append that filled the batch has returned to its caller, one at a
// time and in order. A thread of the log's own, not the worker pool: nothing a screen shows waits
// for a fold (a script's step waits for the pool), and its fsyncs may take long on a busy disk.
// The process's end waits for what is queued, as a fold cut off is only done again next time.
class LogFoldQueue {
 public:
  ~LogFoldQueue() {
    {
      std::lock_guard lock(jobs_->mutex);
      jobs_->ending = true;
    }
    jobs_->wake.notify_one();
    if (!thread_.joinable()) return;
    // Let go on its own thread (a fold that logged held the last reference): it ends by itself.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

  void async(std::function<void()> work) {
    std::lock_guard lock(jobs_->mutex);
    jobs_->queued.push_back(std::move(work));
    if (!thread_.joinable()) thread_ = std::thread([jobs = jobs_] { run(*jobs); });
    jobs_->wake.notify_one();
  }

 private:
  struct Jobs {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queued;
    bool ending = false;
  };

  static void run(Jobs& jobs) {
    std::unique_lock lock(jobs.mutex);
    for (;;) {
      jobs.wake.wait(lock, [&] { return jobs.ending || !jobs.queued.empty(); });
      if (jobs.queued.empty()) return;
      auto work = std::move(jobs.queued.front());
      jobs.queued.pop_front();
      lock.unlock();
      try {
        work();
      } catch (...) {
        // A fold that throws is left for the next one; the journal keeps its lines.
      }
      lock.lock();
    }
  }

  std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
  std::thread thread_;
};

std::shared_ptr<LogFoldQueue> foldQueue() {
  return Environment::current().shared<LogFoldQueue>([] { return std::make_shared<LogFoldQueue>(); });
}

struct DateFormatterTag {};

const DateFormatter& lineDateFormatter() {
  return processValue<DateFormatterTag, DateFormatter>([] {
    DateFormatter formatter;
    formatter.setLocale(Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss.SSSSSSZZ");
    return formatter;  // the device's zone, as it is at each line
  });
}

// The configured keys, hidden wherever they appear; views into the configuration it keeps alive.
struct ConfiguredSecrets {
  std::shared_ptr<const AWSV4Info> info = AWSV4Info::sharedIfLoaded();
  std::array<std::string_view, 2> literals =
      info ? std::array<std::string_view, 2>{info->kSecret, info->apiKey} : std::array<std::string_view, 2>{};
  std::span<const std::string_view> all() const { return info ? literals : std::span<const std::string_view>{}; }
};

// The date of a line: formatted once per second and zone, its milliseconds put in by hand, as
// the formatter writes them ("SSSSSS" is the milliseconds and three zeros).
struct LineDate {
  int64_t second = std::numeric_limits<int64_t>::min();
  std::string zone;
  std::string text;
  size_t fraction = std::string::npos;  // where the milliseconds go
};

std::string lineDate(Date now) {
  thread_local LineDate cached;
  const double milliseconds = std::floor(now.timeIntervalSince1970() * 1000.0);
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 1e15) return lineDateFormatter().string(now);
  const auto second = static_cast<int64_t>(std::floor(milliseconds / 1000.0));
  const auto millis = static_cast<int>(milliseconds - static_cast<double>(second) * 1000.0);
  std::string zone = Environment::current().timeZoneIdentifier();
  if (cached.second != second || cached.zone != zone) {
    cached.text = lineDateFormatter().string(Date::fromTimeIntervalSince1970(static_cast<double>(second)));
    const size_t dot = cached.text.find('.');
    cached.fraction =
        dot != std::string::npos && cached.text.compare(dot + 1, 6, "000000") == 0 ? dot + 1 : std::string::npos;
    cached.second = second;
    cached.zone = std::move(zone);
  }
  if (cached.fraction == std::string::npos || millis < 0 || millis > 999) return lineDateFormatter().string(now);
  std::string out = cached.text;
  out[cached.fraction] = static_cast<char>('0' + millis / 100);
  out[cached.fraction + 1] = static_cast<char>('0' + millis / 10 % 10);
  out[cached.fraction + 2] = static_cast<char>('0' + millis % 10);
  return out;
}

std::string journalName(const std::filesystem::path& file) { return "." + file.filename().string() + ".journal"; }

// A journal set aside for folding: "<journal>.<n>".
std::filesystem::path asidePath(const LogFileState& state, unsigned number) {
  std::filesystem::path path = state.journal;
  path += "." + std::to_string(number);
  return path;
}

// The journals set aside, oldest first, with their numbers.
std::vector<std::pair<unsigned, std::filesystem::path>> asides(const LogFileState& state) {
  std::vector<std::pair<unsigned, std::filesystem::path>> found;
  const std::string prefix = state.journal.filename().string() + ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(state.file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    found.emplace_back(static_cast<unsigned>(std::stoul(digits)), it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The whole file; "" when it does not exist, nothing when it cannot be read (a passing I/O
// error is not an empty file).
std::optional<std::string> readWhole(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::string text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0) text.reserve(static_cast<size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// The journal's records, oldest first: "<length>\n<bytes>" each. A record cut short by a crash
// ends the list; appends never follow one, as a short write is cut back.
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

// The file's content, from memory when nobody else has written the file since we did; false
// when it cannot be read.
bool loadContent(LogFileState& state) {
  std::error_code error;
  auto size = std::filesystem::file_size(state.file, error);
  if (error) {
    if (std::filesystem::exists(state.file, error) || error) return false;
    state.content.clear();
    state.contentKnown = true;
    return true;
  }
  auto time = std::filesystem::last_write_time(state.file, error);
  if (state.contentKnown && !error && size == state.contentSize && time == state.contentTime) return true;
  auto text = readWhole(state.file);
  if (!text) {
    state.contentKnown = false;
    return false;
  }
  state.content = std::move(*text);
  state.contentSize = state.content.size();
  state.contentTime = time;
  state.contentKnown = !error;
  return true;
}

// The lines of the journals, newest first: the newest journal's newest record leads.
std::optional<std::string> newestFirst(const std::vector<std::pair<unsigned, std::filesystem::path>>& journals) {
  std::vector<std::string> texts;
  size_t total = 0;
  for (const auto& [number, path] : journals) {
    auto text = readWhole(path);
    if (!text) return std::nullopt;  // kept for a later fold
    total += text->size();
    texts.push_back(std::move(*text));
  }
  std::string out;
  out.reserve(total);
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
    auto records = journalRecords(*text);
    for (auto record = records.rbegin(); record != records.rend(); ++record) out.append(*record);
  }
  return out;
}

// With appendMutex(): closes the journal and sets it aside for folding under the next free
// number, which it answers (0 when there was nothing to set aside or it could not be). Appends
// then start a new journal. A torn record at its end goes aside with it: a reader stops there.
unsigned setJournalAsideLocked(LogFileState& state) {
  if (state.journalFd >= 0) {
    ::close(state.journalFd);
    state.journalFd = -1;
  }
  state.pending = 0;
  state.foldQueued = false;
  state.journalTorn = false;
  struct stat status {};
  if (::stat(state.journal.c_str(), &status) != 0 || status.st_size == 0) return 0;
  std::error_code error;
  unsigned number = state.nextAside++;
  while (std::filesystem::exists(asidePath(state, number), error)) number = state.nextAside++;
  return std::rename(state.journal.c_str(), asidePath(state, number).c_str()) == 0 ? number : 0;
}

void rotateJournal(LogFileState& state) {
  std::lock_guard lock(appendMutex());
  setJournalAsideLocked(state);
}

void recoverLocked(LogFileState& state);

// Folds every journal set aside into the file: their lines newest first, then the file's old
// content. Idempotent: the journals go only once the file holds their lines. With foldMutex().
void foldAsidesLocked(LogFileState& state) {
  auto journals = asides(state);
  if (journals.empty()) return;
  auto newest = newestFirst(journals);
  if (!newest || !loadContent(state)) return;
  std::string content;
  content.reserve(std::min(newest->size() + state.content.size(), kLogFileLimit + newest->size()));
  content = std::move(*newest);
  if (content.size() < kLogFileLimit + 2)
    content.append(state.content, 0, std::min(state.content.size(), kLogFileLimit + 2 - content.size()));
  dropOldestLines(content);
  std::error_code error;
  // Private like its journal: it holds what the owner did.
  if (!writeFileAtomically(state.file, Data(content.begin(), content.end()), 0600)) {
    state.contentKnown = false;
    return;  // the journals keep the lines for the next try
  }
  for (const auto& [number, path] : journals) std::filesystem::remove(path, error);
  state.content = std::move(content);
  state.contentSize = std::filesystem::file_size(state.file, error);
  state.contentTime = std::filesystem::last_write_time(state.file, error);
  state.contentKnown = !error;
}

void foldLocked(LogFileState& state) {
  if (!state.recovered) recoverLocked(state);
  rotateJournal(state);
  foldAsidesLocked(state);
}

// What an earlier process left: temporary files of a fold it did not finish, a log file made
// before it was private, and journals set aside whose fold may have ended between the file's
// replacement and their removal. With foldMutex(), on the log's queue unless a reader asks
// first; `foldLocked` does it before its first fold.
void recoverLocked(LogFileState& state) {
  state.recovered = true;
  state.recoveredOn = std::this_thread::get_id();
  std::error_code error;
  const std::string temporaryPrefix = state.file.filename().string() + ".tmp-";
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(state.file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().rfind(temporaryPrefix, 0) == 0) stale.push_back(it->path());
  }
  for (const auto& path : stale) std::filesystem::remove(path, error);
  if (std::filesystem::exists(state.file, error))
    std::filesystem::permissions(state.file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);

  // Only what the earlier processes left: journals set aside by this one since are newer.
  auto leftovers = asides(state);
  std::erase_if(leftovers, [&](const auto& aside) { return aside.first > state.previousRun; });
  // A file written after these journals' last line that begins with their lines (or, cut at the
  // limit, is the start of them) got them. Written after: the same lines logged again since the
  // last fold are new lines. In doubt (the same instant) they are folded: twice beats never.
  auto folded = [&](const std::vector<std::pair<unsigned, std::filesystem::path>>& journals) {
    const auto written = std::filesystem::last_write_time(state.file, error);
    if (error) return false;
    for (const auto& [number, path] : journals)
      if (std::filesystem::last_write_time(path, error) >= written || error) return false;
    auto newest = newestFirst(journals);
    return newest && !newest->empty() && loadContent(state) &&
           (state.content.starts_with(*newest) ||
            (newest->size() > kLogFileLimit && !state.content.empty() && newest->starts_with(state.content)));
  };
  // With the earlier process's own journal, for a fold that had not set it aside (as an earlier
  // version did); it was set aside at the first use, as the newest.
  auto withoutJournal = leftovers;
  if (state.previousJournal && !withoutJournal.empty() && withoutJournal.back().first == state.previousRun)
    withoutJournal.pop_back();
  if (!leftovers.empty() && folded(leftovers)) {
    for (const auto& [number, path] : leftovers) std::filesystem::remove(path, error);
  } else if (!withoutJournal.empty() && folded(withoutJournal)) {
    for (const auto& [number, path] : withoutJournal) std::filesystem::remove(path, error);
  }
}

// The state of `fileName`, made at its first use in this process. The earlier process's journal
// is set aside at once (a rename), so this one's lines start a journal of their own; folding
// what it left waits for the log's queue, off the caller's thread.
std::shared_ptr<LogFileState> fileState(std::string_view fileName) {
  auto files = Environment::current().shared<LogFiles>([] { return std::make_shared<LogFiles>(); });
  std::shared_ptr<LogFileState> state;
  {
    std::lock_guard lock(files->mutex);
    auto found = files->files.find(fileName);
    if (found != files->files.end()) return found->second;
    state = std::make_shared<LogFileState>();
    state->file = logFilePath(fileName);
    state->journal = state->file.parent_path() / journalName(state->file);
    std::error_code error;
    std::filesystem::create_directories(state->file.parent_path(), error);
    {
      std::lock_guard append(appendMutex());
      auto leftovers = asides(*state);
      if (!leftovers.empty()) state->nextAside = leftovers.back().first + 1;
      const unsigned journal = setJournalAsideLocked(*state);
      state->previousJournal = journal != 0;
      state->previousRun = journal != 0 ? journal : state->nextAside - 1;
    }
    files->files.emplace(std::string(fileName), state);
  }
  // What the earlier process left, folded without this one's lines: they wait for their batch.
  foldQueue()->async([state] {
    std::lock_guard fold(foldMutex());
    if (state->recovered) return;
    recoverLocked(*state);
    foldAsidesLocked(*state);
  });
  return state;
}

void queueFold(const std::shared_ptr<LogFileState>& state) {
  foldQueue()->async([state] {
    std::lock_guard fold(foldMutex());
    foldLocked(*state);
  });
}

struct LogFaultState {
  std::atomic<bool> cutBackFails{false};
};

std::shared_ptr<LogFaultState> faults() {
  return Environment::current().shared<LogFaultState>([] { return std::make_shared<LogFaultState>(); });
}

int cutBack(int fd, off_t length) {
  if (faults()->cutBackFails) {
    errno = EIO;
    return -1;
  }
  return ::ftruncate(fd, length);
}

// With appendMutex(). True when a fold is due and the caller should queue it.
bool appendLocked(LogFileState& state, std::string_view line) {
  if (state.journalFd < 0) {
    state.journalFd = ::open(state.journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (state.journalFd < 0) return false;
    struct stat status {};
    if (state.journalTorn) {
      if (cutBack(state.journalFd, state.journalEnd) != 0) {
        ::close(state.journalFd);
        state.journalFd = -1;
        return false;  // nothing goes after a torn record
      }
      state.journalTorn = false;
    } else if (::fstat(state.journalFd, &status) == 0) {
      state.journalEnd = status.st_size;
    }
  }
  char header[24];
  char* headerEnd = std::to_chars(header, header + sizeof header - 1, line.size() + kLineEnd.size()).ptr;
  *headerEnd++ = '\n';
  const auto headerLength = static_cast<size_t>(headerEnd - header);
  iovec parts[3] = {{header, headerLength},
                    {const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(kLineEnd.data()), kLineEnd.size()}};
  const auto expected = static_cast<ssize_t>(headerLength + line.size() + kLineEnd.size());
  const ssize_t written = ::writev(state.journalFd, parts, 3);
  if (written != expected) {
    // A full disk wrote part of the record: cut it back, or later lines would follow a torn
    // record that every reader stops at. When that fails too, the torn journal goes aside as at
    // a restart (its whole records are folded) and the next line starts a new one.
    if (written > 0 && cutBack(state.journalFd, state.journalEnd) != 0) {
      const bool pendingFold = state.pending > 0;
      if (setJournalAsideLocked(state) == 0) {
        state.journalTorn = true;
        if (state.journalFd >= 0) ::close(state.journalFd);
        state.journalFd = -1;
      }
      return pendingFold;  // a fold takes the whole records set aside
    }
    return false;
  }
  state.journalEnd += expected;
  state.pending += static_cast<size_t>(expected);
  if (state.pending < kFoldThreshold || state.foldQueued) return false;
  state.foldQueued = true;
  return true;
}

void append(std::string_view line, std::string_view fileName, bool toConsole) {
  auto state = fileState(fileName);
  bool foldDue = false;
  {
    std::lock_guard lock(appendMutex());
    if (toConsole) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
    foldDue = appendLocked(*state, line);
  }
  if (foldDue) queueFold(state);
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
  const std::string date = lineDate(Date());
  const std::string& name = CFBundleName();
  const std::string tag = logTag(level);
  std::string line;
  line.reserve(date.size() + name.size() + tag.size() + message.size() + 5);
  line.append(date).append(" ").append(name).append(" [").append(tag).append("] ").append(message);
  return line;
}

std::filesystem::path logFilePath(std::string_view fileName) {
  auto folders = FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory);
  std::filesystem::path documents =
      folders.empty() ? Environment::current().containerPath() / "Documents" : folders.front();
  return documents / std::filesystem::path(fileName).filename();
}

void log(std::string_view message, int level, bool showAlert, std::string_view fileName) {
  try {
    const ConfiguredSecrets secrets;
    const std::string line = redactSecrets(logLine(message, level), secrets.all());
    append(line, fileName, /*toConsole=*/true);
    if (showAlert) alertOnTopScreen(logTag(level), redactSecrets(message, secrets.all()));
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

void appendToLogFile(std::string_view text, std::string_view fileName) {
  try {
    append(redactSecrets(text, ConfiguredSecrets().all()), fileName, /*toConsole=*/false);
  } catch (...) {}
}

std::string logFileContents(std::string_view fileName) {
  try {
    auto state = fileState(fileName);
    std::lock_guard fold(foldMutex());
    foldLocked(*state);
    if (!loadContent(*state)) return {};
    return state->content;
  } catch (...) {
    return {};
  }
}

void setLogFaults(LogFaults given) { faults()->cutBackFails = given.cutBackFails; }

std::optional<std::thread::id> logRecoveryThread(std::string_view fileName) {
  try {
    auto files = Environment::current().shared<LogFiles>([] { return std::make_shared<LogFiles>(); });
    std::shared_ptr<LogFileState> state;
    {
      std::lock_guard lock(files->mutex);
      auto found = files->files.find(fileName);
      if (found == files->files.end()) return std::nullopt;
      state = found->second;
    }
    std::lock_guard fold(foldMutex());
    if (!state->recovered) return std::nullopt;
    return state->recoveredOn;
  } catch (...) {
    return std::nullopt;
  }
}
