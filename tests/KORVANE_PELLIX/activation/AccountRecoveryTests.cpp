#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/foundation/Clock.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/activation/RecoveryTestSupport.h"

namespace {

using standin::FaultAction;

constexpr const char* kSecondVendorID = "2A7E5C14-8B3F-4D61-9E0A-5F4C3B2A1908";

class AccountRecoveryTest : public RecoveryTest {
 protected:
  void TearDown() override {
    // The second phone goes first: the harness's Environment must be current again for its own end.
    leaveSecondPhone();
  }

  /// A new phone of the owner, current from now on, with a start screen for the steps.
  void switchToSecondPhone() {
    // The first phone is put aside (its outcome screen gone, so it calls nothing more while the
    // second is current), and the clock moves past the resend delay of its activation code.
    start->dismiss(/*animated=*/false);
    harness.show(UIViewController::make<UIViewController>());
    harness.advance(61);
    DeviceFacts device = AppHarness::defaultDevice();
    device.identifierForVendor = kSecondVendorID;
    // Its window is the key window of the current Environment, where the steps act.
    phone = harness.addPhone(device);
    firstStart = start;
    start = UIViewController::make<UIViewController>();
    setRootViewController(*phone->window, start);
    driver().runUntilIdle();
  }
  void leaveSecondPhone() {
    if (!phone) return;
    start = firstStart;
    phone.reset();
  }
  /// Both phones' clocks move; the stand-in reads the first one's.
  void advanceBoth(double seconds) {
    if (phone) harness.env().clock().advance(seconds);
    driver().advance(seconds);
  }

  /// On the current phone, from the start to the entry of the recovery code.
  std::shared_ptr<CurrentRecovery> reachCurrentRecovery() {
    auto code = openCodeScreen();
    if (!code) return nullptr;
    EXPECT_TRUE(code->changeDevice) << "the activation login reports the change of device";
    EXPECT_TRUE(code->btn_recovery.lock()->isHidden());
    sendCode(*code, latestCode());
    EXPECT_TRUE(UserDefaults::standard().boolValue("isUsingRecovery"));
    if (!waitFor<ActivateCreatePin>()) return nullptr;
    tapPin(seed.pin);
    tapPin(seed.pin);
    return waitFor<CurrentRecovery>();
  }
  /// Types `digits` and taps send; the 1.0 s wait and the unwrapping follow.
  void sendRecovery(CurrentRecovery& screen, const std::string& digits) {
    retype(screen, digits);
    ASSERT_TRUE(driver().tap(screen.btn_sendRequest.lock()));
    EXPECT_TRUE(spinnerShown(screen));
    advanceBoth(1.0);
  }

  std::unique_ptr<AppHarness::Phone> phone;
  std::shared_ptr<UIViewController> firstStart;
};

TEST_F(AccountRecoveryTest, ASecondPhoneTakesOverTheKeyWithTheExactCodeOnly) {
  const std::string code = activateWithRecoveryCode();
  ASSERT_TRUE(isSixDigitForm(code)) << code;
  const std::string firstToken = SecurityToken::shared()->accessToken;

  switchToSecondPhone();
  auto recovery = reachCurrentRecovery();
  ASSERT_TRUE(recovery) << driver().dumpControllers();
  auto field = recovery->txt_recoveryCode.lock();
  EXPECT_EQ(field->attributedPlaceholder()->string(),
            localizedText("placeholder.recovery.code") + " " + localizedText("text.activate.recovery.6.digit"));
  EXPECT_FALSE(recovery->btn_sendRequest.lock()->isEnabled());
  const size_t sendsBefore = deviceSends();

  // A wrong code: nothing sent, the text kept.
  std::string wrong = digitsOf(code);
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  sendRecovery(*recovery, wrong);
  EXPECT_EQ(toastText(*recovery), localizedText("result.recovery.invalid"));
  EXPECT_FALSE(spinnerShown(*recovery));
  EXPECT_EQ(field->text(), groupedRecoveryCode(wrong));
  EXPECT_EQ(deviceSends(), sendsBefore);

  // The same digits in the other form never match; choosing it empties the field.
  ASSERT_TRUE(driver().tap(recovery->radio_12digits.lock()));
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(recovery->btn_sendRequest.lock()->isEnabled());
  advanceBoth(4);  // the toast has gone
  sendRecovery(*recovery, digitsOf(code) + digitsOf(code));
  EXPECT_EQ(toastText(*recovery), localizedText("result.recovery.invalid"));
  EXPECT_EQ(deviceSends(), sendsBefore);

  // The exact code, sent 1.0 s after the tap.
  ASSERT_TRUE(driver().tap(recovery->radio_6digits.lock()));
  retype(*recovery, digitsOf(code));
  EXPECT_EQ(field->text(), code);
  ASSERT_TRUE(driver().tap(recovery->btn_sendRequest.lock()));
  advanceBoth(0.9);
  EXPECT_EQ(deviceSends(), sendsBefore) << "not before the second is over";
  advanceBoth(0.1);
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result) << driver().dumpControllers();
  EXPECT_EQ(result->resultStatus, "ChangeDevice");
  auto sent = harness.service().last("/activate/sendDevice");
  ASSERT_TRUE(sent);
  for (const char* member : {"kakPublicKey", "kakPrivateEncrypted", "recoveryCode"})
    EXPECT_FALSE(sent->parsedBody.contains(member)) << member;
  EXPECT_EQ(sent->requestIDVendor, kSecondVendorID);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  EXPECT_TRUE(UserDefaults::standard().object("ssoEnable"));
  // The earlier key answers for the new phone: its one-time code opens under it.
  auto otp = VexaKeystore::shared()->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);
  advanceBoth(3);
  EXPECT_TRUE(waitFor<HomeController>()) << driver().dumpControllers();
  // The home screen's lists answered before the phone goes.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& entry : harness.service().requests("/messages/list"))
      if (entry.requestIDVendor == kSecondVendorID) return true;
    return false;
  }));
  driver().runUntil([] { return false; }, 0.5);

  // The first phone has been replaced.
  leaveSecondPhone();
  harness.setExpectedAuthFailures(1);
  auto outcome = harness.sendAndWait("/messages/list", serviceBody(), ServiceAuth::accessToken(firstToken));
  EXPECT_EQ(outcome.error, 3212);
}

/// A recovery-road reply and where it leaves the screen and the device.
struct RecoveryRoadCase {
  const char* name;
  FaultAction action;
  std::optional<std::string> failedWith;  // the outcome "activateFailed" with this toast on it
  std::optional<std::string> toastKey;    // or the text of this key as a toast on the recovery screen
};

class RecoveryRoadRepliesTest : public AccountRecoveryTest, public ::testing::WithParamInterface<RecoveryRoadCase> {};

TEST_P(RecoveryRoadRepliesTest, NothingIsStoredForAnyFailure) {
  const RecoveryRoadCase& c = GetParam();
  const std::string code = activateWithRecoveryCode();
  ASSERT_FALSE(code.empty());
  switchToSecondPhone();
  auto recovery = reachCurrentRecovery();
  ASSERT_TRUE(recovery);
  fault("/activate/sendDevice", c.action);
  const size_t sendsBefore = deviceSends();
  sendRecovery(*recovery, digitsOf(code));
  if (c.failedWith) {
    auto result = waitFor<ResultController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultStatus, "activateFailed");
    EXPECT_TRUE(waitUntil([&] { return toastText(*result).has_value(); }));
    EXPECT_EQ(toastText(*result), c.failedWith);
  } else {
    ASSERT_TRUE(waitUntil([&] { return deviceSends() > sendsBefore && !spinnerShown(*recovery); }));
    EXPECT_EQ(top<CurrentRecovery>(), recovery);
    EXPECT_EQ(toastText(*recovery), c.toastKey ? std::optional(localizedText(*c.toastKey)) : std::nullopt);
  }
  expectNothingActivated();
}

INSTANTIATE_TEST_SUITE_P(Replies, RecoveryRoadRepliesTest,
                         ::testing::Values(RecoveryRoadCase{"wrongCode", FaultAction::reply(3204, "Refused"),
                                                            std::string("Refused"), std::nullopt},
                                           RecoveryRoadCase{"expiredToken",
                                                            FaultAction::reply(3208, "The activation has expired"),
                                                            std::string("The activation has expired"), std::nullopt},
                                           RecoveryRoadCase{"busy", FaultAction::reply(3001, "The service is busy"),
                                                            std::string("The service is busy"), std::nullopt},
                                           RecoveryRoadCase{"dropped", FaultAction::drop(), std::nullopt,
                                                            std::string("result.server.connect.failure")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The owner's key is kept before the service hears of the new phone: a keychain that refuses it
// stops the recovery there, so the phone the owner has is not replaced, and the same recovery
// from the new phone succeeds once the keychain takes writes again.
TEST_F(AccountRecoveryTest, AKeychainRefusingWritesStopsTheRecoveryBeforeThePhoneIsReplaced) {
  const std::string code = activateWithRecoveryCode();
  ASSERT_FALSE(code.empty());
  switchToSecondPhone();
  auto recovery = reachCurrentRecovery();
  ASSERT_TRUE(recovery);
  const size_t sendsBefore = deviceSends();
  SecKeychainSetFailures({.refuseWrites = true});
  sendRecovery(*recovery, digitsOf(code));
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->resultStatus, "activateFailed");
  EXPECT_EQ(deviceSends(), sendsBefore) << "the service never heard of the new phone";
  SecKeychainSetFailures({});
  expectNothingActivated();

  // Again from the new phone's start.
  start = UIViewController::make<UIViewController>();
  setRootViewController(*phone->window, start);
  advanceBoth(61);
  auto again = reachCurrentRecovery();
  ASSERT_TRUE(again) << driver().dumpControllers();
  sendRecovery(*again, digitsOf(code));
  result = waitFor<ResultController>();
  ASSERT_TRUE(result) << driver().dumpControllers();
  EXPECT_EQ(result->resultStatus, "ChangeDevice");
  EXPECT_EQ(deviceSends(), sendsBefore + 1);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  auto otp = VexaKeystore::shared()->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);
}

}  // namespace
