#include "KORVANE_PELLIX/core/Log.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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

// The simplest writer of the same lines: open, append at the end, close.
void plainAppend(const std::filesystem::path& file, const std::string& line) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = line + "  \r\n";
  benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
  ::close(fd);
}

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

void BM_PlainAppendOfTheSameLine(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) plainAppend(fixture.plainFile, kLine);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainAppendOfTheSameLine);

// Both writers over the same long run of lines, batches folded into the full file included;
// "ratio" is the log file's cost per line over the plain append's (the goal: at most 3).
void BM_LogAppendRatio(benchmark::State& state) {
  Fixture fixture;
  using Clock = std::chrono::steady_clock;
  constexpr int kLinesPerRound = 20000;
  Clock::duration logTime{}, plainTime{};
  int64_t lines = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) appendToLogFile(kLine);
    auto middle = Clock::now();
    for (int i = 0; i < kLinesPerRound; ++i) plainAppend(fixture.plainFile, kLine);
    auto end = Clock::now();
    logTime += middle - start;
    plainTime += end - middle;
    lines += kLinesPerRound;
  }
  auto perLine = [&](Clock::duration total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(lines);
  };
  state.counters["log_ns_per_line"] = perLine(logTime);
  state.counters["plain_ns_per_line"] = perLine(plainTime);
  state.counters["ratio"] = perLine(logTime) / perLine(plainTime);
  state.SetItemsProcessed(lines * 2);
}
BENCHMARK(BM_LogAppendRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
