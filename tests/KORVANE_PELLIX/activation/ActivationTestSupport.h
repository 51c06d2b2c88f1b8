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
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

/// An owner the stand-in knows whose phone is not activated yet, a start screen in the window,
/// and the steps a person takes on the activation screens.
class ActivationTest : public ::testing::Test {
 protected:
  // A derived fixture that overrides this has to call it, or start stays null and
  // openUserNameScreen dereferences it.
  void SetUp() override {
    start = UIViewController::make<UIViewController>();
    harness.show(start);
  }

  UITestDriver& driver() { return road.driver(); }

  template <class T>
  std::shared_ptr<T> top() {
    return road.top<T>();
  }
  template <class T>
  std::shared_ptr<T> waitFor() {
    return road.waitFor<T>();
  }
  bool waitUntil(const std::function<bool()>& condition) { return road.waitUntil(condition); }

  std::shared_ptr<CheckLoginController> openUserNameScreen() { return road.openUserNameScreen(*start); }
  // A fatal assertion inside a helper returns from the helper only. The failure is recorded, but
  // the calling test goes on with its next line, so later steps may fail as a result; the same
  // holds for tapKey.
  void typeInto(const std::shared_ptr<UIView>& field, const std::string& text) {
    ASSERT_TRUE(road.typeInto(field, text));
  }
  /// From the start screen to the activation-code screen; nothing when a step did not come.
  std::shared_ptr<ActivationViewController> openCodeScreen(const std::string& password = AppHarness::ownerPassword) {
    // The returned screen is not needed, as logIn works on whatever is showing. Callers assert the
    // pointer they get from here.
    openUserNameScreen();
    return road.logIn(password);
  }
  std::string latestCode() { return road.latestCode(); }
  void sendCode(ActivationViewController& screen, const std::string& code) { road.sendCode(screen, code); }
  void tapPin(const std::string& pin) { road.tapPin(pin); }
  void tapKey(const std::string& identifier) {
    auto key = driver().findIdentifier(identifier);
    ASSERT_TRUE(key) << identifier;
    ASSERT_TRUE(driver().tap(key)) << identifier;
  }

  /// The text of the toast showing on `on`'s view.
  static std::optional<std::string> toastText(const UIViewController& on) { return shownToastText(on); }
  // Asks for the view only if it is already loaded, so the check does not load it as a side
  // effect; a controller without a view counts as showing no spinner.
  static bool spinnerShown(const UIViewController& on) {
    return on.viewIfLoaded() && on.viewIfLoaded()->viewWithTag(kSpinnerOverlayTag) != nullptr;
  }
  // The order of these members matters: they are built from top to bottom, and road is given
  // harness and seed, so both must stand above it.
  AppHarness harness;
  ActivatedDeviceSeed seed;
  ActivationRoad road{harness, seed};
  std::shared_ptr<UIViewController> start;
};
