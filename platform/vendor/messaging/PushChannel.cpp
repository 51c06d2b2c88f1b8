/*
 * Turns a repeating timer into HTTP polls, one at a time, and hands the pushes that come back to a
 * callback. A timer tick runs poll(); its answer hops to the main queue and ends in received(),
 * which filters the pushes and moves lastID_, the cursor the next query sends as `after`. The
 * timer, network and main-queue closures hold the channel weakly, so it lives only as long as its
 * owner keeps it.
 */
#include "platform/vendor/messaging/PushChannel.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/vendor/messaging/PushMessaging.h"

#include <cstdio>
#include <string>

namespace {

// Loopback answers at once; a poll that hangs must not hold up the next ones for long.
constexpr TimeInterval pollTimeout = 5;

}  // namespace

std::shared_ptr<PushChannel> PushChannel::open(URL endpoint, Handler handler, TimeInterval interval, int64_t after,
                                               Handled handled) {
  auto channel =
      std::shared_ptr<PushChannel>(new PushChannel(std::move(endpoint), std::move(handler), after, std::move(handled)));
  // Capturing `channel` itself would make a cycle through timer_, and the destructor that stops
  // the timer would never run.
  std::weak_ptr<PushChannel> weak = channel;
  channel->timer_ = Timer::scheduledTimer(interval, /*repeats=*/true, [weak](Timer&) {
    if (auto self = weak.lock()) self->poll();
  });
  return channel;
}

PushChannel::~PushChannel() { close(); }

void PushChannel::close() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  handler_ = nullptr;
  handled_ = nullptr;
}

void PushChannel::poll() {
  // One request at a time: ticks that fall while an answer is awaited are dropped, so the same
  // `after` is not asked for twice.
  if (polling_ || !handler_) return;
  auto components = URLComponents::make(endpoint_);
  components.setQueryItems(std::vector<URLQueryItem>{{"after", std::to_string(lastID_)}});
  auto url = components.url();
  // Must come before polling_ is set: with no request to clear the flag, polling would stop for
  // good.
  if (!url) return;
  polling_ = true;
  std::weak_ptr<PushChannel> weak = weak_from_this();
  auto task = URLSession::shared()->dataTask(
      URLRequest(*url, URLRequest::CachePolicy::reloadIgnoringLocalCacheData, pollTimeout),
      [weak](std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError>) {
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
        std::optional<Data> body;
        // A failed request still goes on to main with an empty body, because that is where
        // polling_ is cleared for the next try.
        if (data && http && http->statusCode() == 200) body = std::move(data);
        DispatchQueue::main().async([weak, body = std::move(body)] {
          auto self = weak.lock();
          if (!self) return;
          self->polling_ = false;
          if (body) self->received(*body);
        });
      });
  task->resume();
}

void PushChannel::received(const Data& body) {
  auto reply = JSONSerialization::jsonObject(body);
  auto pushes = reply ? arrayField(*reply, "pushes") : std::nullopt;
  if (!pushes) {
    std::fprintf(stderr, "PushChannel: %s answered no list of pushes\n", endpoint_.absoluteString().c_str());
    return;
  }
  auto token = PushMessaging::messaging()->registeredToken();
  for (const auto& push : *pushes) {
    auto id = integerField(push, "id");
    auto payload = objectField(push, "payload");
    // Relies on ascending ids: with lastID_ at 7, a list of 7, 9, 8 handles only 9.
    if (!id || !payload || *id <= lastID_) continue;
    // Moved before the token check, so a push for another registration is passed once and not
    // fetched again.
    lastID_ = *id;
    if (!token || stringField(push, "firebaseID") != *token) {
      std::fprintf(stderr, "PushChannel: push %lld is for another registration; skipped\n",
                   static_cast<long long>(*id));
    } else {
      ++delivered_;
      if (handler_) handler_(*payload);
    }
    if (handled_) handled_(*id);
  }
}
