#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace standin {

/// Listens alone: the library's default sets SO_REUSEPORT, with which a second copy binds a port
/// that one already listens on and the two share its connections. SO_REUSEADDR alone still lets a
/// restarted copy take the port back at once.
inline void listenAlone(httplib::Server& server) {
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

/// Waits, at most ten seconds of real time, until the server's accept loop runs: a `stop()` made
/// before that is lost, and joining the server's thread would then hang.
inline void waitUntilRunning(httplib::Server& server) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

}  // namespace standin
