#include "tests/KORVANE_PELLIX/support/PushBridge.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushMessaging.h"

#include <atomic>
#include <mutex>
#include <string>

struct PushBridge::State {
  explicit State(RunLoop& loop) : mainLoop(loop) {}

  // On main: the device's side of one push.
  void arrive(const std::string& firebaseID, const standin::JSON& payload) {
    auto token = PushMessaging::messaging()->registeredToken();
    // A device without a registration, or with another token, does not receive the push; it is
    // only counted.
    if (!token || *token != firebaseID) {
      std::lock_guard lock(mutex);
      ++elsewhere;
      return;
    }
    {
      // The lock ends before delivery, because delivering can run application code and the mutex
      // is not recursive.
      std::lock_guard lock(mutex);
      delivered.push_back(payload);
    }
    auto center = UserNotificationsStandIn::shared();
    // Read on arrival, so a change made while a push is queued still applies to it. The tapped
    // flag matters only for asTheDeviceMeetsIt.
    switch (delivery.load()) {
      case Delivery::asTheDeviceMeetsIt: return center->deliverRemote(payload, tapped.load());
      case Delivery::inFront:
        return center->deliver(userInfoFromPayload(payload), UserNotificationsStandIn::Delivery::foreground);
      case Delivery::inFrontThenTapped:
        return center->deliver(userInfoFromPayload(payload), UserNotificationsStandIn::Delivery::foregroundThenTap);
      case Delivery::tappedFromBackground:
        return UIApplication::shared()->openFromNotification(
            [&] { center->deliver(userInfoFromPayload(payload), UserNotificationsStandIn::Delivery::tap); });
    }
  }

  RunLoop& mainLoop;
  std::atomic<bool> tapped{true};
  std::atomic<Delivery> delivery{Delivery::asTheDeviceMeetsIt};
  mutable std::mutex mutex;  // guards delivered, elsewhere
  std::vector<standin::JSON> delivered;
  size_t elsewhere = 0;
};

PushBridge::PushBridge(standin::StandIn& service, Environment& environment)
    : service_(service), state_(std::make_shared<State>(environment.mainRunLoop())) {
  // The stand-in pushes from its own threads (a request's handler) or from the test's.
  std::weak_ptr<State> weak = state_;
  service_.setPushSink([weak](const std::string& firebaseID, const standin::JSON& payload) {
    auto state = weak.lock();
    if (!state) return;
    state->mainLoop.post([weak, firebaseID, payload] {
      if (auto state = weak.lock()) state->arrive(firebaseID, payload);
    });
  });
}

PushBridge::~PushBridge() { service_.setPushSink({}); }

void PushBridge::setTapped(bool tapped) { state_->tapped.store(tapped); }

void PushBridge::setDelivery(Delivery delivery) { state_->delivery.store(delivery); }

std::vector<standin::JSON> PushBridge::delivered() const {
  // Returns a copy made under the lock.
  std::lock_guard lock(state_->mutex);
  return state_->delivered;
}

size_t PushBridge::sentElsewhere() const {
  std::lock_guard lock(state_->mutex);
  return state_->elsewhere;
}
