// The program's start: from nothing to the first screen's picture, against the same program
// ended right after the platform is set up. The goal: at most 1.5 times its time and 2 times
// its resident memory ("timeRatio", "memoryRatio"). The earlier run's log is folded off the main
// thread; most of the platform-only start is the dynamic linking both runs pay. On a busy machine
// run it at a real-time priority (chrt -f 50), or the other processes' turns are what it measures.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
  double seconds = 0;
  double residentKiB = 0;
  bool ok = false;
};

Cost run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KP_PROGRAM);
  std::vector<char*> argv;
  for (auto& text : arguments) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Cost cost;
  if (posix_spawn(&pid, KP_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.residentKiB = static_cast<double>(usage.ru_maxrss);
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return cost;
}

void BM_ProgramStartRatio(benchmark::State& state) {
  auto folder = std::filesystem::temp_directory_path() / ("kp-start-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto script = folder / "first.txt";
  std::ofstream(script) << "shot\n";
  const std::vector<std::string> toFirstScreen{
      "--data-dir", (folder / "data").string(), "--headless", "--script", script.string(),
      "--out",      (folder / "shots").string()};
  const std::vector<std::string> setUpOnly{"--data-dir", (folder / "data").string(), "--exit-after-setup"};
  // The first run of an installation makes its device key once; starts after it are the ones
  // a person waits for.
  run(toFirstScreen);
  double program = 0, baseline = 0, programMemory = 0, baselineMemory = 0;
  for (auto _ : state) {
    auto full = run(toFirstScreen);
    auto bare = run(setUpOnly);
    if (!full.ok || !bare.ok) {
      state.SkipWithError("the program did not run to its end");
      break;
    }
    program += full.seconds;
    baseline += bare.seconds;
    programMemory = std::max(programMemory, full.residentKiB);
    baselineMemory = std::max(baselineMemory, bare.residentKiB);
    state.SetIterationTime(full.seconds);
  }
  if (baseline > 0 && baselineMemory > 0) {
    state.counters["timeRatio"] = program / baseline;
    state.counters["memoryRatio"] = programMemory / baselineMemory;
    state.counters["firstScreenMs"] = 1000 * program / static_cast<double>(state.iterations());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ProgramStartRatio)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
