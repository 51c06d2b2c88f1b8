/*
 * Captures standard output or error by pointing its descriptor at an unlinked scratch file until
 * `stop` restores it. Buffers are flushed before each switch and read, so text lands on the right
 * side.
 */
#include "platform/foundation/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

void flushAll() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

int makeScratchFile() {
  char path[] = "/tmp/korvane-pellix-stream-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd >= 0) ::unlink(path);  // lives as long as it is open
  return fd;
}

}  // namespace

StandardStreams::Capture::Capture(Stream stream) : fd_(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO) {
  flushAll();
  file_ = makeScratchFile();
  if (file_ < 0) {
    std::perror("StandardStreams: cannot capture");
    stopped_ = true;
    return;
  }
  saved_ = ::dup(fd_);
  ::dup2(file_, fd_);
}

StandardStreams::Capture::~Capture() { stop(); }

std::string StandardStreams::Capture::text() const {
  if (stopped_) return final_;
  flushAll();
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    // Reads at its own offset: the redirected stream shares this file's position, and moving it
    // would misplace later writes.
    ssize_t got = ::pread(file_, buffer, sizeof buffer, offset);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return text;
}

std::string StandardStreams::Capture::stop() {
  if (stopped_) return final_;
  // Must precede `stopped_`, which makes `text` return `final_`.
  final_ = text();
  stopped_ = true;
  flushAll();
  ::dup2(saved_, fd_);
  ::close(saved_);
  ::close(file_);
  return final_;
}
