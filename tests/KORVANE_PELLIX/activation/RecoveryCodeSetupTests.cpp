/*
 * Exercises the end of an activation, where a recovery code is proposed and the device is
 * registered: the digits the field takes, and what the device and the service hold afterwards.
 * Most tests walk there with reachRecoveryScreen, tap a button, then wait for ResultController or
 * for signs that the screen stayed. Success is checked on both sides, by stored values and by
 * asking the service; failures end in expectNothingActivated or in a comparison with values saved
 * beforehand. Service faults are set before the walk, the keychain fault after it.
 */
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/security/SecKeychainTesting.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "tests/KORVANE_PELLIX/activation/RecoveryTestSupport.h"

#include <set>

namespace {

using standin::FaultAction;
using standin::RawBody;

// Not the opposite of neitherEnabled: with one button on and the other off both return false, so a
// test fails whichever of the two it expects.
bool bothEnabled(const NewRecoveryCode& screen) {
  return screen.btn_continue.lock()->isEnabled() && screen.send_continue.lock()->isEnabled();
}
bool neitherEnabled(const NewRecoveryCode& screen) {
  return !screen.btn_continue.lock()->isEnabled() && !screen.send_continue.lock()->isEnabled();
}

TEST(RandomDigitStringTest, DrawsEveryDigitAndNothingElse) {
  auto environment = Environment::make();
  std::set<char> seen;
  // 200 rounds of 12 make 2400 draws. With even odds the chance of a given digit never coming up
  // is 0.9^2400, about 1 in 10^110, so the count of ten below does not fail by bad luck.
  for (int round = 0; round < 200; ++round) {
    const std::string digits = randomDigitString(12);
    ASSERT_EQ(digits.size(), 12u);
    for (char c : digits) {
      ASSERT_TRUE(c >= '0' && c <= '9') << digits;
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 10u);
  // The length decides the grouping: six digits become two groups of three, twelve become three
  // groups of four. hasForm checks the same shapes, 7 and 14 characters with the separators.
  EXPECT_EQ(groupedRecoveryCode("123456"), "123-456");
  EXPECT_EQ(groupedRecoveryCode("123456789012"), "1234-5678-9012");
}

class RecoveryCodeSetupTest : public RecoveryTest {
 protected:
  /// The length sheet opened by its link, and the action of `key` tapped.
  void chooseBySheet(NewRecoveryCode& setup, const std::string& key) {
    // A failing ASSERT leaves this helper and not the calling test, which goes on with the form
    // unchanged; the macro also needs the void return type.
    ASSERT_TRUE(driver().tap(setup.btn_selectRecoveryLength.lock()));
    driver().advance(0.5);  // the sheet slides in
    auto sheet = driver().topAlert();
    ASSERT_TRUE(sheet) << driver().dumpControllers();
    EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->sourceView(), setup.btn_selectRecoveryLength.lock()) << "the tablet anchor";
    ASSERT_TRUE(driver().tapAlertAction(localizedText(key)));
    driver().runUntilIdle();
  }
};

TEST_F(RecoveryCodeSetupTest, TheSetupProposesFreshCodesAndTakesOnlyDigitsOfTheForm) {
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup) << driver().dumpControllers();
  auto field = setup->txt_recoveryCode.lock();
  auto six = setup->radio_6digits.lock();
  auto twelve = setup->radio_12digits.lock();
  EXPECT_TRUE(isSixDigitForm(field->text())) << field->text();
  EXPECT_TRUE(bothEnabled(*setup));
  EXPECT_TRUE(six->isChecked());
  EXPECT_FALSE(twelve->isChecked());

  // Twelve digits by the row, then by the sheet: a fresh code each time, the sheet leaving the
  // marks alone.
  std::string last = field->text();
  ASSERT_TRUE(driver().tap(twelve));
  EXPECT_TRUE(isTwelveDigitForm(field->text())) << field->text();
  EXPECT_TRUE(twelve->isChecked());
  EXPECT_FALSE(six->isChecked());
  // Taken again after the row tap, so the comparison below is between two twelve-digit codes.
  // Against the six-digit one it would pass without any new draw.
  last = field->text();
  chooseBySheet(*setup, "activate.recovery.alert.button.12digit");
  driver().runUntilIdle();
  EXPECT_TRUE(isTwelveDigitForm(field->text()));
  EXPECT_NE(field->text(), last) << "the same form chosen again draws a new code";
  chooseBySheet(*setup, "activate.recovery.alert.button.6digit");
  driver().runUntilIdle();
  EXPECT_TRUE(isSixDigitForm(field->text()));
  EXPECT_TRUE(twelve->isChecked()) << "the sheet leaves the rows as they were";
  // The twelve row is still marked while the field holds a six-digit code. Tapping the marked row
  // must bring the twelve-digit form back, which the placeholder below confirms.
  ASSERT_TRUE(driver().tap(twelve));

  // Cleared and left: the placeholder names the form.
  retype(*setup, "");
  EXPECT_TRUE(neitherEnabled(*setup));
  driver().pressReturn();
  ASSERT_TRUE(field->attributedPlaceholder());
  EXPECT_EQ(field->attributedPlaceholder()->string(),
            localizedText("placeholder.recovery.code") + " " + localizedText("text.activate.recovery.12.digit"));

  // Back to six digits, typed by hand: only digits, never beyond the form.
  ASSERT_TRUE(driver().tap(six));
  retype(*setup, "");
  driver().type("a 1");
  EXPECT_EQ(field->text(), "1") << "a letter and a blank are refused";
  // A paste is judged as a whole: the digits in it are not picked out, so the field does not
  // become "1234".
  driver().paste("23-4");
  EXPECT_EQ(field->text(), "1") << "a paste holding the separator is refused";
  // Typed after the "1" already there: 2 to 6 complete "123-456", which is seven characters with
  // the separator, and the final 7 would be the eighth.
  driver().type("234567");
  EXPECT_EQ(field->text(), "123-456") << "an eighth character is refused";
  EXPECT_TRUE(bothEnabled(*setup));
  // One digit short is enough to turn both buttons off again; typing the 6 back restores text and
  // buttons.
  driver().backspace();
  EXPECT_TRUE(neitherEnabled(*setup));
  driver().type("6");
  EXPECT_EQ(field->text(), "123-456");
  EXPECT_TRUE(bothEnabled(*setup));
}

TEST_F(RecoveryCodeSetupTest, ContinueLeavesTheWrappedKeyWithTheServiceAndGoesHome) {
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup);
  // Set on the screen before the tap, and expected in the user defaults once the activation has
  // succeeded.
  setup->ssoEnable = true;
  driver().tap(setup->btn_continue.lock());
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result) << driver().dumpControllers();
  EXPECT_EQ(result->resultStatus, "true");
  EXPECT_FALSE(result->refreshToken.empty());
  EXPECT_TRUE(standin::holdsWrappedKey(harness.service(), seed.username));
  EXPECT_EQ(standin::recoveryCodeWasSent(harness.service(), seed.username), false);
  auto sent = harness.service().last("/activate/sendDevice");
  ASSERT_TRUE(sent);
  // Plain continue leaves the field out of the request altogether; an empty value would fail here
  // too.
  EXPECT_FALSE(sent->parsedBody.contains("recoveryCode"));
  // Searched in the raw body, because JSON parsing turns "\/" and "/" into the same character and
  // would hide the difference.
  EXPECT_EQ(sent->body.find("\\/"), std::string::npos) << "slashes go out unescaped";

  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  EXPECT_TRUE(UserDefaults::standard().boolValue("ssoEnable"));
  EXPECT_TRUE(UserDefaults::standard().boolValue("deviceActivated"));
  // The device signs on with the key it registered.
  auto otp = VexaKeystore::shared()->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);

  // The result screen leaves by the clock, without a tap.
  harness.advance(3);
  EXPECT_TRUE(waitFor<HomeController>()) << driver().dumpControllers();
}

TEST_F(RecoveryCodeSetupTest, SendAndContinueAlsoSendsTheCodeWhichTheServiceDrops) {
  // An empty string means that a step did not come or that the result was other than "true", so
  // this one check covers the whole walk.
  ASSERT_FALSE(activateWithRecoveryCode(/*sendCode=*/true).empty());
  EXPECT_EQ(standin::recoveryCodeWasSent(harness.service(), seed.username), true);
  auto sent = harness.service().last("/activate/sendDevice");
  ASSERT_TRUE(sent);
  // The default of "" makes a field that was not sent fail here, just like one recorded in the
  // clear.
  EXPECT_EQ(sent->parsedBody.value("recoveryCode", ""), "<redacted>") << "sent, and never journalled";
  EXPECT_EQ(sent->parsedBody.value("kakPrivateEncrypted", ""), "<redacted>");
}

/// A first-road reply and where it leaves the screen and the device.
struct FirstRoadCase {
  // Also the case's test name, through the generator at the end of the suite, so it must be unique
  // and made of letters, digits or underscores.
  const char* name;
  FaultAction action;
  // When set, toastKey is not read. With both empty the screen must stay and show no toast.
  std::optional<std::string> failedWith;  // the outcome "activateFailed" with this description
  std::optional<std::string> toastKey;    // or the text of this key as a toast on the set-up screen
};

// RecoveryTest already brings the GoogleTest fixture, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class FirstRoadRepliesTest : public RecoveryTest, public ::testing::WithParamInterface<FirstRoadCase> {};

TEST_P(FirstRoadRepliesTest, NothingIsStoredForAnyFailure) {
  const FirstRoadCase& c = GetParam();
  // Names the path of the closing request, so the steps up to the recovery screen are answered as
  // usual.
  fault("/activate/sendDevice", c.action);
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup);
  driver().tap(setup->btn_continue.lock());
  if (c.failedWith) {
    auto result = waitFor<ResultController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultStatus, "activateFailed");
    EXPECT_EQ(result->errorDescription, *c.failedWith);
    EXPECT_NE(result->lbl_result.lock()->text().value_or("").find(*c.failedWith), std::string::npos);
  } else {
    // No new screen marks the end here, so two signs are needed. The spinner alone could be absent
    // because the request had not started yet; the recorded send rules that out.
    ASSERT_TRUE(waitUntil([&] { return deviceSends() == 1 && !spinnerShown(*setup); }));
    EXPECT_EQ(top<NewRecoveryCode>(), setup) << "the screen stays";
    // Compares optionals, so a case without a key requires that no toast is shown, instead of
    // skipping the check.
    EXPECT_EQ(toastText(*setup), c.toastKey ? std::optional(localizedText(*c.toastKey)) : std::nullopt);
  }
  expectNothingActivated();
  // Checked apart, since expectNothingActivated does not look at this entry.
  EXPECT_FALSE(UserDefaults::standard().object("otpEncrypted"));
}

// Three groups: refusals with a code lead to the result screen with the service's own text,
// replies that cannot be used keep the screen without a word, and a dropped connection keeps it
// with a toast.
INSTANTIATE_TEST_SUITE_P(
    Replies, FirstRoadRepliesTest,
    ::testing::Values(
        FirstRoadCase{"wrongCode", FaultAction::reply(3204, "The device cannot be activated"),
                      std::string("The device cannot be activated"), std::nullopt},
        FirstRoadCase{"expiredToken", FaultAction::reply(3208, "The activation has expired"),
                      std::string("The activation has expired"), std::nullopt},
        FirstRoadCase{"busy", FaultAction::reply(3001, "The service is busy"), std::string("The service is busy"),
                      std::nullopt},
        // An accepted reply without a token leaves the device as it was (false to the screen).
        FirstRoadCase{"noAccessToken", FaultAction::removeField("accessToken"), std::nullopt, std::nullopt},
        FirstRoadCase{"noRefreshToken", FaultAction::removeField("refreshToken"), std::nullopt, std::nullopt},
        FirstRoadCase{"notJSON", FaultAction::raw(RawBody::nonJSON), std::nullopt, std::nullopt},
        FirstRoadCase{"dropped", FaultAction::drop(), std::nullopt, std::string("result.server.connect.failure")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryCodeSetupTest, ARefusalOnAnActivatedPhoneLeavesItsKeyAndCodeWorking) {
  ASSERT_TRUE(harness.seedActivatedDevice(seed));
  auto& defaults = UserDefaults::standard();
  // Saved before the refused attempt, to show afterwards that neither value was overwritten or
  // removed. expectNothingActivated would not fit here, as the seeded device has a PIN of its own.
  const auto otpBefore = defaults.string("otpEncrypted");
  const auto pinBefore = AppPinStore::shared()->currentPin();
  fault("/activate/sendDevice", FaultAction::reply(3001, "The device cannot be activated"));
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup) << "an activated phone's own activation is a first one";
  driver().tap(setup->btn_continue.lock());
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->resultStatus, "activateFailed");

  EXPECT_EQ(defaults.string("otpEncrypted"), otpBefore);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), pinBefore);
  // Equal stored strings alone would not prove the key usable, so a one-time code and a signature
  // made on the device are also put to the service.
  auto otp = VexaKeystore::shared()->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);
  VexaAuthData challenge(harness.service().makeChallenge(seed.deviceUUID));
  auto signature = VexaRSAHelper::shared()->calculateSignature(challenge);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(harness.service().verifyDeviceSignature(seed.deviceUUID, *signature)) << "the registered key still signs";
}

TEST_F(RecoveryCodeSetupTest, AKeychainRefusingWritesLeavesTheDeviceNotActivated) {
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup);
  // Starts once the screen is reached, so the steps before it run on a working keychain. No
  // service fault is set: the failed result comes from the refused writes.
  SecKeychainSetFailures({.refuseWrites = true});
  driver().tap(setup->btn_continue.lock());
  auto result = waitFor<ResultController>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->resultStatus, "activateFailed");
  // Lifted before the check, which reads the PIN through the store, so that its absence is judged
  // on a working keychain.
  SecKeychainSetFailures({});
  expectNothingActivated();
}

TEST_F(RecoveryCodeSetupTest, BackEmptiesTheConfirmationBoxes) {
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup);
  ASSERT_TRUE(driver().tap(setup->leftBarItem.lock()->view()));
  auto confirm = waitFor<ActivateConfirmPin>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->enteredPin(), "");
  // Going back must not have registered the device: no request was sent.
  EXPECT_EQ(deviceSends(), 0u);
}

TEST_F(RecoveryCodeSetupTest, TheLengthLinkAndTheGuideReadWhole) {
  // Whether `label` shows its whole text in the room it has.
  auto whole = [](const UILabel& label) {
    const CGSize room = label.bounds().size;
    // A one-line label is cut off by width, a wrapped one by height at the width it has. The half
    // point absorbs rounding: in a room of 200, a text of 200.5 passes and one of 201 does not.
    if (label.numberOfLines() == 1) return label.intrinsicContentSize().width <= room.width + 0.5;
    auto needed = label.intrinsicContentSizeAtWidth(room.width);
    return needed && needed->height <= room.height + 0.5;
  };
  UserDefaults::standard().set(std::string("en_lang"), "lang");  // its link is one line too long
  auto setup = reachRecoveryScreen<NewRecoveryCode>();
  ASSERT_TRUE(setup) << driver().dumpControllers();
  // Sizes are read from here on, so the layout must have run first.
  driver().layout();
  auto link = setup->btn_selectRecoveryLength.lock();
  EXPECT_TRUE(whole(*link->titleLabel())) << "the link is not cut off";
  // As in UIKit, a null target gives window coordinates, so the right edge can be held against the
  // window's width. This catches a link that fits its own bounds but runs off the screen.
  const CGRect linkShown = link->convertRectTo(link->bounds(), nullptr);
  EXPECT_LE(linkShown.origin.x + linkShown.size.width, harness.window()->bounds().size.width);
  auto guide = setup->three_label.lock();
  EXPECT_TRUE(whole(*guide));
  // Two lines of capitals justified spread their words across the screen.
  EXPECT_NE(guide->textAlignment(), NSTextAlignment::justified);
}

}  // namespace
