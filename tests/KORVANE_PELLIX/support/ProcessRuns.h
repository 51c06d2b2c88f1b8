#pragma once

// The programs the demo runs, run by tests as the demo runs them: the application program to
// its end, and the demo service as a process of its own on its own folder.

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace processruns {

struct Run {
  int status = -1;
  std::string output;
};

/// How long `runProgram` lets a program run: `seconds` in all. A long script's time is the
/// machine's load, not a fault: with `progress` given (a count of what the program has done so
/// far, its screenshots), `seconds` is the longest it may go without doing more, and `mostSeconds`
/// keeps the whole run inside the test's own limit, so nothing is left running after the test.
struct RunLimits {
  int seconds = 60;
  std::function<size_t()> progress{};
  int mostSeconds = 220;
};

/// `program` run to its end with `arguments`, and `environment` added to ours; what it wrote to its
/// standard output and error.
inline Run runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}, const RunLimits& limits = {}) {
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> envTexts(environment);
  for (char** e = environ; *e; ++e) envTexts.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& text : envTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  int output[2];
  if (::pipe(output) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  Run run;
  if (spawned != 0) {
    ::close(output[0]);
    return run;
  }
  using clock = std::chrono::steady_clock;
  const auto started = clock::now();
  auto lastSign = started;
  size_t done = limits.progress ? limits.progress() : 0;
  char buffer[4096];
  for (;;) {
    pollfd ready{output[0], POLLIN, 0};
    if (::poll(&ready, 1, 200) > 0) {
      ssize_t got = ::read(output[0], buffer, sizeof buffer);
      if (got <= 0) break;
      run.output.append(buffer, static_cast<size_t>(got));
    }
    const auto now = clock::now();
    if (limits.progress) {
      if (size_t more = limits.progress(); more != done) {
        done = more;
        lastSign = now;
      }
    }
    const bool stalled = now - lastSign > std::chrono::seconds(limits.seconds);
    if (stalled || (limits.progress && now - started > std::chrono::seconds(limits.mostSeconds))) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(output[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

/// The demo service program (`program`) as the demo runs it: a process of its own on its own
/// folder, its control port on a free port.
class DemoServiceProcess {
 public:
  /// Started on `port` (0: a free one); nothing unless it says where it listens within 20 s.
  static std::unique_ptr<DemoServiceProcess> start(const std::string& program, Environment& environment,
                                                   const std::filesystem::path& folder, int port) {
    int output[2];
    if (::pipe(output) != 0) return nullptr;
    std::vector<std::string> texts{program,          "--data-dir", folder.string(), "--port", std::to_string(port),
                                   "--control-port", "0"};
    std::vector<char*> arguments;
    for (auto& text : texts) arguments.push_back(text.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
      ::close(output[0]);
      return nullptr;
    }
    std::unique_ptr<DemoServiceProcess> process(new DemoServiceProcess(environment, pid, output[0]));
    if (!process->readWhereItListens()) return nullptr;
    return process;
  }

  ~DemoServiceProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!environment_.mainRunLoop().runUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 20)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::close(output_);
  }

  int port() const { return port_; }
  /// "http://127.0.0.1:PORT", the control port.
  const std::string& control() const { return control_; }

 private:
  DemoServiceProcess(Environment& environment, pid_t pid, int output)
      : environment_(environment), pid_(pid), output_(output) {}

  // Its first line: "service: https://127.0.0.1:PORT/vexa/v1 (control http://127.0.0.1:PORT), files in DIR".
  bool readWhereItListens() {
    constexpr std::string_view kPrefix = "service: https://127.0.0.1:";
    constexpr std::string_view kControl = "(control ";
    std::string text;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[512];
      ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) break;  // it ended
      text.append(buffer, static_cast<size_t>(n));
    }
    if (text.rfind(kPrefix, 0) != 0) return false;
    port_ = std::atoi(text.c_str() + kPrefix.size());
    const auto control = text.find(kControl);
    const auto end = control == std::string::npos ? control : text.find(')', control);
    if (end != std::string::npos) control_ = text.substr(control + kControl.size(), end - control - kControl.size());
    return port_ > 0 && !control_.empty();
  }

  Environment& environment_;
  pid_t pid_;
  int output_;
  int port_ = 0;
  std::string control_;
};

}  // namespace processruns
