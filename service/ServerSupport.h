#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace standin {

/// Waits, at most ten seconds of real time, until the server's accept loop runs: a `stop()` made
/// before that is lost, and joining the server's thread would then hang.
inline void waitUntilRunning(httplib::Server& server) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

}  // namespace standin
