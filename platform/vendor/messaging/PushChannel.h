#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>

class Timer;

/// The demo's route for pushes from the signing service's stand-in, which runs there as another
/// process: every `interval` seconds on the main run loop it asks `endpoint` (the stand-in's
/// "GET /pushes", plain HTTP on loopback) for the pushes after the last one seen, and hands each
/// one addressed to this install's registration token to `handler` on main, oldest first. A push
/// for another token (another device, or one sent before this client registered) is skipped with
/// a line on stderr; an endpoint that cannot be reached or answers garbage is asked again at the
/// next poll. Tests run the service in process and take its pushes from its push sink instead.
class PushChannel : public std::enable_shared_from_this<PushChannel> {
 public:
  using Handler = std::function<void(const JSON& payload)>;
  /// Told the id of each push handled (handed on or skipped), after the handler.
  using Handled = std::function<void(int64_t id)>;

  /// Main thread. The first poll is one interval away; it asks for the pushes after `after`.
  static std::shared_ptr<PushChannel> open(URL endpoint, Handler handler, TimeInterval interval = 1.0,
                                           int64_t after = 0, Handled handled = {});
  ~PushChannel();
  PushChannel(const PushChannel&) = delete;
  PushChannel& operator=(const PushChannel&) = delete;

  /// Stops polling; a poll under way is answered to nobody. Twice is harmless.
  void close();
  /// Pushes handed to the handler so far.
  int64_t delivered() const { return delivered_; }
  /// Whether a poll is waiting for its answer.
  bool isPolling() const { return polling_; }

 private:
  PushChannel(URL endpoint, Handler handler, int64_t after, Handled handled)
      : endpoint_(std::move(endpoint)), handler_(std::move(handler)), handled_(std::move(handled)), lastID_(after) {}
  void poll();
  void received(const Data& body);

  URL endpoint_;
  Handler handler_;
  Handled handled_;
  std::shared_ptr<Timer> timer_;
  // Main thread only.
  bool polling_ = false;
  int64_t lastID_ = 0;
  int64_t delivered_ = 0;
};
