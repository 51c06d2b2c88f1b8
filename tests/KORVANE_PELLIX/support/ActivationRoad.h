#pragma once

#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <functional>
#include <memory>
#include <string>

class ActivationViewController;
class CheckLoginController;
class HomeController;
class UIView;
class UIViewController;

/// The steps a person takes on the activation screens, on the key window (the harness's, or the
/// launched application's), against the stand-in: what the activation tests and the fixture
/// below share.
class ActivationRoad {
 public:
  /// Makes `seed`'s owner known to the stand-in (password `AppHarness::ownerPassword`), with no
  /// device activated yet.
  explicit ActivationRoad(AppHarness& harness, ActivatedDeviceSeed seed = {});
  /// For an owner the stand-in knows already (one a registration made): seeds nothing.
  struct KnownOwner {};
  ActivationRoad(AppHarness& harness, ActivatedDeviceSeed seed, KnownOwner);

  const ActivatedDeviceSeed& seed() const { return seed_; }
  UITestDriver& driver() { return driver_; }

  template <class T>
  std::shared_ptr<T> top() {
    return std::dynamic_pointer_cast<T>(driver().topViewController());
  }
  /// Real seconds a wait gives the stand-in, which answers in real time.
  static constexpr double kWaitSeconds = 20;
  /// Pumps the main loop of the current Environment (the harness's, or a second phone's while it
  /// lives) until a `T` is on top.
  template <class T>
  std::shared_ptr<T> waitFor() {
    driver().runUntil([&] { return top<T>() != nullptr; }, kWaitSeconds);
    driver().runUntilIdle();
    return top<T>();
  }
  /// Pumps the main loop until `condition` holds, then lets the main queue settle.
  bool waitUntil(const std::function<bool()>& condition);

  /// The user-name screen over `from`, as the start screen's continue presents it.
  std::shared_ptr<CheckLoginController> openUserNameScreen(UIViewController& from);
  /// On the user-name screen on top: the user name, continue, the password, log in; the
  /// activation-code screen, or nothing when a step did not come.
  std::shared_ptr<ActivationViewController> logIn(const std::string& password = AppHarness::ownerPassword);
  /// Taps `field` and types `text` into it; false when the field could not be tapped.
  bool typeInto(const std::shared_ptr<UIView>& field, const std::string& text);
  /// The code the service last sent the owner, as the owner reads it.
  std::string latestCode();
  /// Types the code's digits (as a person types what they read) and taps send.
  void sendCode(ActivationViewController& screen, const std::string& code);
  /// Taps the keys of `pin` on the PIN pad on top; false (the test failed) at a key not there.
  bool tapPin(const std::string& pin);

  /// On the code screen: the recovery row turned off, the code from the outbox, the PIN twice,
  /// the success outcome and, 3 s later, the home screen; nothing when a step did not come (the
  /// test failed there).
  std::shared_ptr<HomeController> activateFrom(ActivationViewController& screen);

 private:
  AppHarness& harness_;
  ActivatedDeviceSeed seed_;
  UITestDriver driver_;
};

/// A device activated for real: the application launched on a fresh install, its start screen's
/// continue, and `seed`'s owner on the activation road without recovery code through the screens
/// (never the stores), the push registration of the launch kept. The home screen it ends on, or
/// nothing (the test failed).
std::shared_ptr<HomeController> activateDeviceForReal(AppHarness& harness, const ActivatedDeviceSeed& seed = {});
