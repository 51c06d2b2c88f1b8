#pragma once

#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

/// An owner the stand-in knows whose phone is not activated yet, a start screen in the window,
/// and the steps a person takes on the activation screens.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const standin::JSON ownerInfo{{"fullName", seed.fullName},
                                  {"identificationType", seed.identificationType},
                                  {"identification", seed.identification}};
    harness.service().seedOwner(standin::OwnerSeed{seed.username, AppHarness::ownerPassword, seed.deviceUUID,
                                                   AppHarness::vendorID, seed.ssoEnable, ownerInfo});
    start = UIViewController::make<UIViewController>();
    harness.show(start);
  }

  /// The phone the steps act on: the harness's, or the one a test of two phones switched to.
  UITestDriver& driver() { return phoneDriver ? *phoneDriver : harness.driver(); }

  template <class T>
  std::shared_ptr<T> top() {
    return std::dynamic_pointer_cast<T>(driver().topViewController());
  }
  /// Pumps the main loop (the stand-in answers in real time) until a `T` is on top.
  template <class T>
  std::shared_ptr<T> waitFor() {
    driver().runUntil([&] { return top<T>() != nullptr; }, 20);
    driver().runUntilIdle();
    return top<T>();
  }
  /// Pumps the main loop until `condition` holds, then lets the main queue settle.
  bool waitUntil(const std::function<bool()>& condition) {
    bool reached = driver().runUntil(condition, 20);
    driver().runUntilIdle();
    return reached;
  }

  /// The user-name screen, as the start screen's continue presents it.
  std::shared_ptr<CheckLoginController> openUserNameScreen() {
    auto screen = UIViewController::makeWithNib<CheckLoginController>("CheckLoginView");
    animateTransitionFromRight(*start);
    presentOverFullScreen(*start, screen);
    driver().runUntilIdle();
    return screen;
  }
  /// Taps `field` and types `text` into it.
  void typeInto(const std::shared_ptr<UIView>& field, const std::string& text) {
    ASSERT_TRUE(driver().tap(field));
    driver().type(text);
  }
  /// From the start screen to the activation-code screen: the user name, continue, the password,
  /// continue. Nothing when a step did not come.
  std::shared_ptr<ActivationViewController> openCodeScreen(const std::string& password = AppHarness::ownerPassword) {
    auto names = openUserNameScreen();
    typeInto(names->user_textField.lock(), seed.username);
    driver().tap(names->btn_continue.lock());
    auto login = waitFor<SecondLoginViewController>();
    if (!login) return nullptr;
    typeInto(login->txt_password.lock(), password);
    driver().tap(login->btn_login.lock());
    return waitFor<ActivationViewController>();
  }
  /// The code the service last sent the owner, as the owner reads it.
  std::string latestCode() {
    auto outbox = harness.service().outbox(seed.username);
    return outbox.empty() ? std::string() : outbox.back().code;
  }
  /// Types the code (digits only, as a person types what they read) and taps send.
  void sendCode(ActivationViewController& screen, const std::string& code) {
    std::string digits;
    for (char c : code)
      if (c >= '0' && c <= '9') digits.push_back(c);
    typeInto(screen.txt_activationCode.lock(), digits);
    driver().tap(screen.btn_send.lock());
  }
  /// Taps the keys of `pin` on the PIN pad on top.
  void tapPin(const std::string& pin) {
    for (char digit : pin) tapKey(std::string("btn_") + digit);
  }
  void tapKey(const std::string& identifier) {
    auto key = driver().findIdentifier(identifier);
    ASSERT_TRUE(key) << identifier;
    ASSERT_TRUE(driver().tap(key)) << identifier;
  }

  /// The text of the toast showing on `on`'s view.
  static std::optional<std::string> toastText(const UIViewController& on) {
    auto toast = on.viewIfLoaded() ? currentToast(*on.viewIfLoaded()) : nullptr;
    if (!toast || !toast->superview()) return std::nullopt;
    std::function<std::optional<std::string>(const UIView&)> find =
        [&](const UIView& view) -> std::optional<std::string> {
      for (const auto& sub : view.subviews()) {
        if (auto text = UITestDriver::textOf(*sub); text && !text->empty()) return text;
        if (auto text = find(*sub)) return text;
      }
      return std::nullopt;
    };
    return find(*toast);
  }
  static bool spinnerShown(const UIViewController& on) {
    return on.viewIfLoaded() && on.viewIfLoaded()->viewWithTag(kSpinnerOverlayTag) != nullptr;
  }
  AppHarness harness;
  ActivatedDeviceSeed seed;
  std::shared_ptr<UIViewController> start;
  UITestDriver* phoneDriver = nullptr;
};
