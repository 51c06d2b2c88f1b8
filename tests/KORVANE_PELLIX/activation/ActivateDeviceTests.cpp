/*
 * Walks the activation screens from the code entry through both PIN entries to the device send,
 * and checks which screen, toast and stored state a refused, damaged or dropped reply leaves
 * behind. A fault is queued for a request's path before the step that sends that request, so the
 * order of the two lines matters in the tests. When the device send fails, neither the activation
 * flag nor a PIN may be stored. An identifier kept from an earlier activation has to survive code
 * requests that are refused or name no device.
 */
#include "KORVANE_PELLIX/activation/ActivateDevice.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::RawBody;

class ActivateDeviceTest : public ActivationTest {
 protected:
  // Must run before the request it is meant for. `nthCall` ties the rule to one call of the path,
  // so two rules on the same path can answer successive requests differently.
  void fault(const std::string& path, FaultAction action, std::optional<int> nthCall = std::nullopt) {
    harness.service().addFault(FaultRule{path, nthCall, {}, 1, std::move(action), ""});
  }
  /// Sends `code` from the code screen and waits until its reply was handled: the spinner gone,
  /// or (for a reply the screen drops) the request seen.
  void send(ActivationViewController& screen, const std::string& code, size_t requests, bool spinnerStays = false) {
    sendCode(screen, code);
    // `requests` is the total since the harness started, not the number added by this call. The
    // count shows that this send reached the service, the hidden spinner that its reply was
    // handled; with `spinnerStays` only the count can end the wait.
    waitUntil([&] {
      return harness.service().requests("/activate/initialize").size() >= requests &&
             (spinnerStays || !spinnerShown(screen));
    });
  }
  /// The code screen with the recovery row off, and the PIN typed twice (`beforeSecondEntry`
  /// between the two): the device send.
  std::shared_ptr<ActivateConfirmPin> reachDeviceSend(const std::function<void()>& beforeSecondEntry = [] {}) {
    auto screen = openCodeScreen();
    if (!screen) return nullptr;
    driver().tap(screen->btn_recovery.lock());
    sendCode(*screen, latestCode());
    if (!waitFor<ActivateCreatePin>()) return nullptr;
    tapPin(seed.pin);
    auto confirm = top<ActivateConfirmPin>();
    // Runs after the code check and the first entry, so a failure set up here can only touch what
    // the second entry starts.
    beforeSecondEntry();
    if (confirm) tapPin(seed.pin);
    // This is the screen as it was before the second entry; the send may since have put another
    // one on top, which the caller looks for itself.
    return confirm;
  }
};

TEST_F(ActivateDeviceTest, TheCodeChecksRefusalsShowAsThePartsSay) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  // The stand-in's own check of a wrong code, then replies of every other shape.
  send(*screen, "000000", 1);
  EXPECT_EQ(toastText(*screen), remainingAttemptsText("The activation code is not correct", 4));

  struct Case {
    FaultAction action;
    std::optional<std::string> toast;
  };
  // Code 3204 gives a toast only with a counter above zero: 2 is shown, while 0 or no counter
  // shows nothing. Another code shows the service's message unchanged, and a dropped connection a
  // text of the app's own.
  const std::vector<Case> cases{
      {FaultAction::reply(3204, "Wrong code", {{"remainingCounter", 2}}), remainingAttemptsText("Wrong code", 2)},
      {FaultAction::reply(3204, "Wrong code", {{"remainingCounter", 0}}), std::nullopt},
      {FaultAction::reply(3204, "Wrong code"), std::nullopt},
      {FaultAction::reply(3001, "The service is busy"), std::string("The service is busy")},
      {FaultAction::drop(), localizedText("result.server.connect.failure")},
  };
  // The wrong code above was request 1, so the five cases wait for totals 2 to 6 and the reply
  // that is no JSON for 7.
  size_t sent = 1;
  for (const auto& c : cases) {
    // Without the pause, a case that expects no toast would find the one of the case before.
    harness.advance(4);  // the last toast has gone
    fault("/activate/initialize", c.action);
    send(*screen, latestCode(), ++sent);
    SCOPED_TRACE(c.toast.value_or("no toast"));
    EXPECT_EQ(toastText(*screen), c.toast);
    EXPECT_EQ(top<ActivationViewController>(), screen);
    EXPECT_FALSE(spinnerShown(*screen));
  }
  // A reply that is no JSON is dropped: the spinner stays until its own time-out.
  fault("/activate/initialize", FaultAction::raw(RawBody::nonJSON));
  send(*screen, latestCode(), ++sent, /*spinnerStays=*/true);
  // `send` returned once the request was seen, perhaps before its reply was handled. The predicate
  // is never true, so the loop runs its full 0.2 s and a late handler would still be caught hiding
  // the spinner.
  harness.runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(spinnerShown(*screen));
  EXPECT_EQ(top<ActivationViewController>(), screen);
}

TEST_F(ActivateDeviceTest, ARefusedTokenClosesTheCodeScreenWithTheMessageBelow) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  fault("/activate/initialize", FaultAction::reply(3208, "The session has expired"));
  sendCode(*screen, latestCode());
  auto login = waitFor<SecondLoginViewController>();
  ASSERT_TRUE(login);
  EXPECT_EQ(toastText(*login), "The session has expired");
  // The login has to be uncovered, not merely found beneath a code screen that is still presented.
  EXPECT_FALSE(login->presentedViewController());
}

TEST_F(ActivateDeviceTest, AnAcceptedCodeWithoutChallengeLeavesTheScreenAndItsSpinner) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  // The reply still reports success; only the challenge is gone, and without it the PIN creation
  // must not open.
  fault("/activate/initialize", FaultAction::removeField("authData"));
  send(*screen, latestCode(), 1, /*spinnerStays=*/true);
  harness.runUntil([] { return false; }, 0.2);
  driver().runUntilIdle();
  EXPECT_EQ(top<ActivationViewController>(), screen);
  EXPECT_TRUE(spinnerShown(*screen));
}

TEST_F(ActivateDeviceTest, BackFromThePinCreationReturnsToThePasswordStep) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  sendCode(*screen, latestCode());
  auto creation = waitFor<ActivateCreatePin>();
  ASSERT_TRUE(creation);
  // Some digits are already entered, so going back is tried from a started PIN. It leads past the
  // code screen to the password step.
  tapPin("12");
  ASSERT_TRUE(driver().tap(creation->leftBarItem.lock()->view()));
  auto login = waitFor<SecondLoginViewController>();
  ASSERT_TRUE(login) << driver().dumpControllers();
  EXPECT_FALSE(login->presentedViewController());
}

// Here the service raises no error; the failure comes from the device's own storage alone.
TEST_F(ActivateDeviceTest, TheKeychainRefusingThePinLeavesTheDeviceNotActivated) {
  // The keychain refuses writes from the device send on.
  auto confirm = reachDeviceSend([] { SecKeychainSetFailures({.refuseWrites = true}); });
  ASSERT_TRUE(confirm);
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->resultStatus, "activateFailed");
  auto& defaults = UserDefaults::standard();
  // `object` tests for presence, so even a flag stored as false would fail here.
  for (const char* flag : {"deviceActivated", "activationAccount", "pinStatus", "checkLocked", "ssoEnable"})
    EXPECT_FALSE(defaults.object(flag)) << flag;
  EXPECT_FALSE(AppPinStore::shared()->currentPin());
  SecKeychainSetFailures({});
}

/// What the device send's replies lead to.
struct SendCase {
  // Selects the branch in the test body and also becomes the suffix of the test's name, so
  // renaming a case means changing both places.
  const char* name;
  FaultAction action;
};

class DeviceSendRepliesTest : public ActivateDeviceTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(DeviceSendRepliesTest, EachReplyEndsWhereThePartSays) {
  const SendCase& c = GetParam();
  // Queued first, because `reachDeviceSend` already triggers the send with its second PIN entry.
  fault("/activate/sendDevice", c.action);
  auto confirm = reachDeviceSend();
  ASSERT_TRUE(confirm);
  const std::string name = c.name;
  if (name == "refusedToken") {
    EXPECT_TRUE(waitFor<CheckLoginController>()) << "the activation starts again from the user name";
  } else if (name == "otherCode") {
    // The user stays on the confirmation with the service's message. In the recovery with a code,
    // the same 3001 ends on the outcome screen instead.
    ASSERT_TRUE(waitUntil([&] { return toastText(*confirm).has_value(); }));
    EXPECT_EQ(toastText(*confirm), "The device cannot be registered");
    EXPECT_EQ(top<ActivateConfirmPin>(), confirm);
  } else {
    auto result = waitFor<ResultController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultStatus, "activateFailed");
  }
  // Holds for all three replies, whichever screen they end on.
  EXPECT_FALSE(UserDefaults::standard().object("deviceActivated"));
  EXPECT_FALSE(AppPinStore::shared()->currentPin());
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceSendRepliesTest,
    ::testing::Values(SendCase{"refusedToken", FaultAction::reply(3208, "The activation has expired")},
                      SendCase{"otherCode", FaultAction::reply(3001, "The device cannot be registered")},
                      SendCase{"droppedConnection", FaultAction::drop()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivateDeviceTest, ACodeRequestThatFailsLeavesTheDeviceIdentifierOfAnActivatedDevice) {
  ASSERT_TRUE(harness.seedActivatedDevice(seed));
  auto keystore = VexaKeystore::shared();
  // Makes sure the identifier is there beforehand; otherwise the later comparisons would say
  // nothing about it being kept.
  ASSERT_EQ(keystore->load("deviceUUID"), seed.deviceUUID);
  // A refusal naming another device, then an accepted reply that names none.
  fault("/activate/retrieveActivationCode",
        FaultAction::reply(3001, "Not now", {{"deviceUUID", "0D0D0D0D-0000-4000-8000-000000000000"}}), 1);
  fault("/activate/retrieveActivationCode", FaultAction::removeField("deviceUUID"), 2);
  // The steps are taken by hand because the test has to stop on the password screen between the
  // first request and the second.
  auto names = openUserNameScreen();
  typeInto(names->user_textField.lock(), seed.username);
  driver().tap(names->btn_continue.lock());
  auto login = waitFor<SecondLoginViewController>();
  ASSERT_TRUE(login);
  typeInto(login->txt_password.lock(), AppHarness::ownerPassword);
  driver().tap(login->btn_login.lock());
  ASSERT_TRUE(waitUntil([&] { return toastText(*login).has_value(); }));
  EXPECT_EQ(toastText(*login), "Not now");
  // The refusal named a different device, and that name must not replace the stored one.
  EXPECT_EQ(keystore->load("deviceUUID"), seed.deviceUUID);
  // The same screen sends again with the password still in its field; this second request is
  // accepted and moves on to the code screen.
  driver().tap(login->btn_login.lock());
  ASSERT_TRUE(waitFor<ActivationViewController>());
  EXPECT_EQ(keystore->load("deviceUUID"), seed.deviceUUID);
}

}  // namespace
