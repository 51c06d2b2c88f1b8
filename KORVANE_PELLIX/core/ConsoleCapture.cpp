#include "KORVANE_PELLIX/core/ConsoleCapture.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

/// Logs each whole line of `pending`, keeping the unfinished rest.
void logLines(std::string& pending) {
  for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
    if (end > 0) log(std::string_view(pending).substr(0, end), LogLevel::debug);
}

void closeBoth(int (&fds)[2]) {
  for (int& fd : fds)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

}  // namespace

std::shared_ptr<ConsoleCapture> ConsoleCapture::shared() {
  return Environment::current().shared<ConsoleCapture>([] { return std::make_shared<ConsoleCapture>(); });
}

ConsoleCapture::~ConsoleCapture() { stop(); }

bool ConsoleCapture::start() {
  if (!wanted || isCapturing()) return true;
  int lines[2];
  if (::pipe2(lines, O_CLOEXEC) != 0) return false;
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    closeBoth(lines);
    return false;
  }
  std::fflush(stderr);
  savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (savedError_ < 0 || ::dup2(lines[1], STDERR_FILENO) < 0) {
    if (savedError_ >= 0) ::close(std::exchange(savedError_, -1));
    closeBoth(lines);
    closeBoth(wake_);
    return false;
  }
  ::close(lines[1]);
  // The log's file, for reading: nothing the process reads from its input reaches a person.
  auto logPath = logFilePath();
  int input = ::open(logPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (input >= 0) {
    ::dup2(input, STDIN_FILENO);
    ::close(input);
  }
  // The log writer reaches the Environment, which outlives this capture: it holds it.
  reader_ = std::thread([read = lines[0], wake = wake_[0]] {
    std::string pending;
    char buffer[4096];
    pollfd watched[2] = {{read, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
      if (::poll(watched, 2, -1) < 0) continue;
      if (watched[0].revents & (POLLIN | POLLHUP)) {
        ssize_t got = ::read(read, buffer, sizeof buffer);
        if (got > 0) {
          pending.append(buffer, static_cast<size_t>(got));
          logLines(pending);
          continue;
        }
        break;  // every writer is gone
      }
      if (watched[1].revents) {
        // Asked to end: what is in the pipe now still reaches the log.
        int flags = ::fcntl(read, F_GETFL);
        ::fcntl(read, F_SETFL, flags | O_NONBLOCK);
        for (ssize_t got; (got = ::read(read, buffer, sizeof buffer)) > 0;)
          pending.append(buffer, static_cast<size_t>(got));
        break;
      }
    }
    if (!pending.empty()) pending.push_back('\n');
    logLines(pending);
    ::close(read);
  });
  return true;
}

void ConsoleCapture::stop() {
  if (!isCapturing()) return;
  std::fflush(stderr);
  ::dup2(savedError_, STDERR_FILENO);
  ::close(std::exchange(savedError_, -1));
  char done = 1;
  (void)!::write(wake_[1], &done, 1);
  reader_.join();
  closeBoth(wake_);
}
