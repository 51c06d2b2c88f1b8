/*
 * Takes a device through activation by tapping and typing on the application's own screens, from
 * the user name to the home screen. Each step waits for the screen that the step before leads to
 * and gives null or false if it does not come, so a caller can stop at the first one missing.
 * activateDeviceForReal launches the application and joins the steps: logIn() reaches the code
 * screen, and activateFrom() goes on through the code, both PIN entries and the outcome. The
 * service must know the owner before logIn(), which one constructor sees to and the other leaves
 * to the caller.
 */
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"

#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

ActivationRoad::ActivationRoad(AppHarness& harness, ActivatedDeviceSeed seed)
    : harness_(harness), seed_(std::move(seed)) {
  // Reads from seed_ and not from the parameter, which has already been moved from.
  const standin::JSON ownerInfo{{"fullName", seed_.fullName},
                                {"identificationType", seed_.identificationType},
                                {"identification", seed_.identification}};
  harness_.service().seedOwner(standin::OwnerSeed{seed_.username, AppHarness::ownerPassword, seed_.deviceUUID,
                                                  AppHarness::vendorID, seed_.ssoEnable, ownerInfo});
}

// For an owner the service already has: nothing is seeded, and the unnamed last argument only
// selects this constructor.
ActivationRoad::ActivationRoad(AppHarness& harness, ActivatedDeviceSeed seed, KnownOwner)
    : harness_(harness), seed_(std::move(seed)) {}

// The result is what the wait itself found. The loop is then run until idle in both cases, so the
// caller goes on from a settled screen.
bool ActivationRoad::waitUntil(const std::function<bool()>& condition) {
  bool reached = driver().runUntil(condition, kWaitSeconds);
  driver().runUntilIdle();
  return reached;
}

// A way in for a caller that does not begin at the start screen, since logIn() needs no more than
// this screen on top.
std::shared_ptr<CheckLoginController> ActivationRoad::openUserNameScreen(UIViewController& from) {
  auto screen = UIViewController::makeWithNib<CheckLoginController>("CheckLoginView");
  animateTransitionFromRight(from);
  presentOverFullScreen(from, screen);
  driver().runUntilIdle();
  return screen;
}

// type() is not told which field to fill, so the tap has to give this one the focus first; if the
// tap fails, nothing is typed.
bool ActivationRoad::typeInto(const std::shared_ptr<UIView>& field, const std::string& text) {
  if (!driver().tap(field)) return false;
  driver().type(text);
  return true;
}

std::shared_ptr<ActivationViewController> ActivationRoad::logIn(const std::string& password) {
  // Looks at the top screen without waiting, so the user name screen must already be up when this
  // is called.
  auto names = top<CheckLoginController>();
  if (!names || !typeInto(names->user_textField.lock(), seed_.username)) return nullptr;
  driver().tap(names->btn_continue.lock());
  auto login = waitFor<SecondLoginViewController>();
  if (!login || !typeInto(login->txt_password.lock(), password)) return nullptr;
  driver().tap(login->btn_login.lock());
  return waitFor<ActivationViewController>();
}

// The newest code is the last in the outbox. An empty string means that no code was sent to this
// user.
std::string ActivationRoad::latestCode() {
  auto outbox = harness_.service().outbox(seed_.username);
  return outbox.empty() ? std::string() : outbox.back().code;
}

void ActivationRoad::sendCode(ActivationViewController& screen, const std::string& code) {
  std::string digits;
  // Only the digits are typed, so a code written as 12-34 goes in as 1234.
  for (char c : code)
    if (c >= '0' && c <= '9') digits.push_back(c);
  typeInto(screen.txt_activationCode.lock(), digits);
  driver().tap(screen.btn_send.lock());
}

// Looks up each key by its identifier, btn_7 for the digit 7, and stops at the first one missing,
// which leaves the PIN partly entered.
bool ActivationRoad::tapPin(const std::string& pin) {
  for (char digit : pin) {
    auto key = driver().findIdentifier(std::string("btn_") + digit);
    if (!key || !driver().tap(key)) {
      ADD_FAILURE() << "no key " << digit << " to tap\n" << driver().dumpControllers();
      return false;
    }
  }
  return true;
}

std::shared_ptr<HomeController> ActivationRoad::activateFrom(ActivationViewController& screen) {
  // The row starts on (the road through the recovery-code set-up): this road turns it off.
  driver().tap(screen.btn_recovery.lock());
  sendCode(screen, latestCode());
  if (!waitFor<ActivateCreatePin>() || !tapPin(seed_.pin)) return nullptr;
  // The same key identifiers serve both PIN screens, so the wait for the confirming one keeps the
  // second round of taps from landing on the first.
  if (!waitFor<ActivateConfirmPin>() || !tapPin(seed_.pin)) return nullptr;
  auto result = waitFor<ResultController>();
  // resultStatus is text and not a flag; anything but "true" counts as a failure.
  if (!result || result->resultStatus != "true") {
    ADD_FAILURE() << "the activation did not succeed\n" << driver().dumpControllers();
    return nullptr;
  }
  // No tap leads on from the outcome screen: time has to pass before the home screen is waited
  // for.
  harness_.advance(3);
  auto home = waitFor<HomeController>();
  if (!home) ADD_FAILURE() << "no home screen after the outcome\n" << driver().dumpControllers();
  return home;
}

std::shared_ptr<HomeController> activateDeviceForReal(AppHarness& harness, const ActivatedDeviceSeed& seed) {
  // Making the road seeds the owner, so the service knows the user before the application starts.
  ActivationRoad road(harness, seed);
  UIApplication::shared()->launch(std::make_shared<AppDelegate>(), [] { return std::make_shared<SceneDelegate>(); });
  road.driver().runUntilIdle();
  auto start = road.top<NewMainController>();
  // The conditions run from left to right and stop at the first that fails, so btn_continue is
  // read only when the start screen is there.
  if (!start || !road.driver().tap(start->btn_continue.lock()) || !road.waitFor<CheckLoginController>()) {
    ADD_FAILURE() << "no start screen to continue from\n" << road.driver().dumpControllers();
    return nullptr;
  }
  auto screen = road.logIn();
  if (!screen) {
    ADD_FAILURE() << "no activation-code screen\n" << road.driver().dumpControllers();
    return nullptr;
  }
  return road.activateFrom(*screen);
}
