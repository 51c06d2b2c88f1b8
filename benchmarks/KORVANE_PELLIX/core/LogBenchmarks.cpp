#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A typical line: date, name, tag and a message of a client.
const std::string kLine =
    "2026-12-21 19:30:00.123000+0700 KORVANE_PELLIX [INFO] KORVANE_PELLIX/CertificateHelper-credentialList"
    "(controller:completion:)-did begin with 12 credentials";

std::string fullLog() {
  std::string content;
  content.reserve(kLogFileLimit + kLine.size());
  while (content.size() + kLine.size() + 4 <= kLogFileLimit) content += kLine + "  \r\n";
  return content;
}

// The least any writer of these lines does: one write of the formatted, redacted line to a file
// it keeps open.
class PlainWriter {
 public:
  explicit PlainWriter(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)), text_(kLine + "  \r\n") {}
  ~PlainWriter() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write() { benchmark::DoNotOptimize(::write(fd_, text_.data(), text_.size())); }

 private:
  int fd_;
  std::string text_;
};

struct Fixture {
  Fixture() : env(Environment::make()) {
    std::filesystem::create_directories(logFilePath().parent_path());
    const std::string content = fullLog();
    writeData(Data(content.begin(), content.end()), logFilePath());
    plainFile = logFilePath().parent_path() / "plain.txt";
    writeData(Data(content.begin(), content.end()), plainFile);
  }
  std::shared_ptr<Environment> env;
  std::filesystem::path plainFile;
};

void BM_AppendLineToFullLogFile(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) appendToLogFile(kLine);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLineToFullLogFile);

void BM_RedactTypicalLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(redactSecrets(kLine));
}
BENCHMARK(BM_RedactTypicalLine);

void BM_PlainAppendOfTheSameLine(benchmark::State& state) {
  Fixture fixture;
  PlainWriter plain(fixture.plainFile);
  for (auto _ : state) plain.write();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainAppendOfTheSameLine);

// Both writers over the same long run of lines. "ratio" is the log's cost per line to its caller
// over the plain write's (the goal: at most 3); the folds run meanwhile on the log's own queue.
// "ratio_with_folds" adds the wait, at the end of each round, for the folds it started, so the
// whole work of the log shows too (its rewrites of the full file, made durable).
void BM_LogAppendRatio(benchmark::State& state) {
  Fixture fixture;
  PlainWriter plain(fixture.plainFile);
  using Clock = std::chrono::steady_clock;
  constexpr int kLinesPerRound = 20000;
  Clock::duration logTime{}, drainTime{}, plainTime{};
  int64_t lines = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) appendToLogFile(kLine);
    auto appended = Clock::now();
    benchmark::DoNotOptimize(logFileContents().size());
    auto drained = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) plain.write();
    auto end = Clock::now();
    logTime += appended - start;
    drainTime += drained - appended;
    plainTime += end - drained;
    lines += kLinesPerRound;
  }
  auto perLine = [&](Clock::duration total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(lines);
  };
  state.counters["log_ns_per_line"] = perLine(logTime);
  state.counters["plain_ns_per_line"] = perLine(plainTime);
  state.counters["ratio"] = perLine(logTime) / perLine(plainTime);
  state.counters["ratio_with_folds"] = perLine(logTime + drainTime) / perLine(plainTime);
  state.SetItemsProcessed(lines * 2);
}
BENCHMARK(BM_LogAppendRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

// A typical message of a client, as `log` receives it.
const std::string kMessage =
    "KORVANE_PELLIX/CertificateHelper-credentialList(controller:completion:)-did begin with 12 credentials";

// Sends the process's standard output to /dev/null while it lives: the console of a phone is the
// system's log, not a terminal this run would wait for.
class QuietConsole {
 public:
  QuietConsole() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietConsole() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// The whole call a client makes, `log(message, level)`: the date, name and tag, the redaction,
// the console and the journal; against one write of the same finished line to a file kept
// open. "ratio" is the goal's figure (at most 3). "first_line_us" is the first call of a
// process whose earlier run left nearly a batch to fold, which must cost no more than the first
// call with nothing to fold ("first_line_nothing_to_fold_us"): the fold runs on the log's queue.
void BM_LogCallRatio(benchmark::State& state) {
  Fixture fixture;
  {
    QuietConsole quiet;
    log(kMessage, LogLevel::info);  // the process's first formatter loads the zone and locale data
  }
  // An earlier run's journal, nearly a whole batch, and the full file it is to be folded into.
  for (int i = 0; i < 12000; ++i) appendToLogFile(kLine);
  fixture.env->restartProcess();
  PlainWriter plain(fixture.plainFile);
  using Clock = std::chrono::steady_clock;
  constexpr int kLinesPerRound = 20000;
  Clock::duration logTime{}, plainTime{}, firstLine{};
  int64_t lines = 0;
  {
    QuietConsole quiet;
    auto start = Clock::now();
    log(kMessage, LogLevel::info);
    firstLine = Clock::now() - start;
  }
  benchmark::DoNotOptimize(logFileContents().size());
  // The same first line with nothing left to fold: what any process pays once (the formatter,
  // the bundle's name).
  fixture.env->restartProcess();
  Clock::duration firstLineNothingLeft{};
  {
    QuietConsole quiet;
    auto start = Clock::now();
    log(kMessage, LogLevel::info);
    firstLineNothingLeft = Clock::now() - start;
  }
  for (auto _ : state) {
    QuietConsole quiet;
    auto start = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) log(kMessage, LogLevel::info);
    auto logged = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) plain.write();
    auto end = Clock::now();
    logTime += logged - start;
    plainTime += end - logged;
    lines += kLinesPerRound;
  }
  auto perLine = [&](Clock::duration total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(lines);
  };
  state.counters["log_ns_per_call"] = perLine(logTime);
  state.counters["plain_ns_per_line"] = perLine(plainTime);
  state.counters["ratio"] = perLine(logTime) / perLine(plainTime);
  state.counters["first_line_us"] = std::chrono::duration<double, std::micro>(firstLine).count();
  state.counters["first_line_nothing_to_fold_us"] =
      std::chrono::duration<double, std::micro>(firstLineNothingLeft).count();
  state.SetItemsProcessed(lines * 2);
}
BENCHMARK(BM_LogCallRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
