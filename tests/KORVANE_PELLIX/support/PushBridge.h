#pragma once

#include "service/StandIn.h"

#include <cstddef>
#include <memory>
#include <vector>

class Environment;

/// The push service between the service stand-in and the device, in process. Each push the
/// stand-in sends to the device's registration token (`PushMessaging::registeredToken()`) becomes a
/// remote notification whose userInfo is the push's payload, met as the device would meet it
/// (`UserNotificationsStandIn::deliverRemote`): with the app in front it reaches willPresent and
/// its banner is tapped when shown; otherwise the person taps it, which brings the app forward,
/// or starts it. A push for another token (another phone) goes nowhere and is counted. Pushes
/// arrive on main in the order sent, also across a restart of the process (the push service is
/// outside it). Drop it before the stand-in and the Environment.
class PushBridge {
 public:
  PushBridge(standin::StandIn& service, Environment& environment);
  ~PushBridge();
  PushBridge(const PushBridge&) = delete;
  PushBridge& operator=(const PushBridge&) = delete;

  /// How the pushes that arrive from now on meet the device.
  enum class Delivery {
    asTheDeviceMeetsIt,    // by the application's state, tapped unless `setTapped(false)`
    inFront,               // the app in front: willPresent only
    inFrontThenTapped,     // willPresent; its banner, when shown, tapped
    tappedFromBackground,  // tapped on the lock screen: the app comes back, then didReceive
  };
  void setDelivery(Delivery delivery);
  /// Whether the person taps the pushes that arrive from now on (default: yes).
  void setTapped(bool tapped);
  /// The payloads that reached the device, in order.
  std::vector<standin::JSON> delivered() const;
  /// Pushes sent to another registration token, or before the device had one.
  size_t sentElsewhere() const;

 private:
  struct State;
  standin::StandIn& service_;
  std::shared_ptr<State> state_;
};
