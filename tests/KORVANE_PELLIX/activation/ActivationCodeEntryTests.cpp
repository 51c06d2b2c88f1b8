#include "KORVANE_PELLIX/activation/ActivationViewController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

class ActivationCodeEntryTest : public ActivationTest {
 protected:
  // The rule has to be in place before the step that sends the request, since it changes the reply
  // on its way to the app.
  void fault(const std::string& path, FaultAction action, std::optional<int> nthCall = std::nullopt) {
    harness.service().addFault(FaultRule{path, nthCall, {}, 1, std::move(action), ""});
  }
  /// Back from the code screen to the password step, and log in again: the code screen again.
  std::shared_ptr<ActivationViewController> backAndLogInAgain(ActivationViewController& screen) {
    // The password is not typed again here: the log-in button is tapped on the password step as it
    // stands. A step that does not come gives a null pointer, so callers assert the result before
    // using it.
    if (!driver().tap(screen.leftBarItem.lock()->view())) return nullptr;
    auto login = waitFor<SecondLoginViewController>();
    if (!login) return nullptr;
    driver().tap(login->btn_login.lock());
    return waitFor<ActivationViewController>();
  }
  // Reads the stored end for this user name and not a screen's label, so it answers just as well
  // after the screen has been replaced.
  int64_t secondsLeft() {
    return OTPHandler::shared()->getDurationFromStore(identifyTimer::activationDevice, /*isExpiry=*/false,
                                                      seed.username);
  }
};

TEST_F(ActivationCodeEntryTest, TheFieldTakesTheAnnouncedFormatAndDigitsOnly) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  auto field = screen->txt_activationCode.lock();
  auto send = screen->btn_send.lock();
  auto resend = screen->btn_resend.lock();
  EXPECT_EQ(field->separator, "-");
  // The length counts the separator: 3 digits, "-" and 3 digits make 7.
  EXPECT_EQ(field->leng, 7);
  EXPECT_EQ(secondsLeft(), 62) << "the stand-in's delay of 60 s and 2 s more";
  harness.advance(0.5);  // the countdown's ring fades in first
  EXPECT_FALSE(resend->isEnabled()) << "counting down";
  // The stored duration is the service's own 60, while the countdown above runs for 62.
  EXPECT_EQ(loadOtpInfo(identifyTimer::activationDevice), (JSON{{"duration", 60},
                                                                {"separator", "-"},
                                                                {"lengLeft", 3},
                                                                {"lengRight", 3},
                                                                {"leng", 7},
                                                                {"isEmptyFormat", false}}));

  ASSERT_TRUE(driver().tap(field));
  driver().paste("12a4");
  EXPECT_EQ(field->text(), "") << "a paste holding a letter is refused whole";
  driver().type("x");
  EXPECT_EQ(field->text(), "");
  // The separator goes in by itself once a fourth digit follows the first three. "123-4" is 5 of 7
  // characters, so send stays disabled.
  driver().paste("1234");
  EXPECT_EQ(field->text(), "123-4");
  EXPECT_FALSE(send->isEnabled());
  driver().type("56");
  EXPECT_EQ(field->text(), "123-456");
  EXPECT_TRUE(send->isEnabled());
  // Down to 6 of 7 characters, which must disable send again and not leave it as the full code set
  // it.
  driver().backspace();
  EXPECT_FALSE(send->isEnabled());
}

TEST_F(ActivationCodeEntryTest, WithABlankDeviceIdentifierOnlyTheEndOfEditingEnablesSend) {
  // Comes before openCodeScreen because the log-in inside it makes this call; the changed
  // identifier then reaches the screen's deviceUUID.
  fault("/activate/login", FaultAction::setField("deviceUUID", " "));
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->deviceUUID, " ");
  auto send = screen->btn_send.lock();
  typeInto(screen->txt_activationCode.lock(), "123456");
  EXPECT_EQ(screen->txt_activationCode.lock()->text(), "123-456");
  EXPECT_FALSE(send->isEnabled()) << "a blank second text keeps it disabled while typing";
  // Return ends the editing, and that path enables send for the same 7 characters that did not
  // enable it during typing.
  driver().pressReturn();
  EXPECT_TRUE(send->isEnabled()) << "the end of editing goes by the length alone";
}

TEST_F(ActivationCodeEntryTest, LoggingInAgainDuringTheCountdownShowsTheStoredFormatAndSendsNoCode) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  // The first log-in asked for one code. The same count after the second log-in shows that no
  // other was requested.
  ASSERT_EQ(harness.service().requests("/activate/retrieveActivationCode").size(), 1u);
  // Takes 20 of the 62 seconds, which leaves the 42 checked at the end.
  harness.advance(20);
  auto again = backAndLogInAgain(*screen);
  ASSERT_TRUE(again);
  // A new controller, so the separator and length found below were not simply left over in the old
  // field.
  EXPECT_NE(again, screen);
  EXPECT_EQ(harness.service().requests("/activate/retrieveActivationCode").size(), 1u) << "no new code";
  EXPECT_EQ(harness.service().outbox(seed.username).size(), 1u);
  auto field = again->txt_activationCode.lock();
  EXPECT_EQ(field->separator, "-");
  EXPECT_EQ(field->leng, 7);
  EXPECT_FALSE(again->btn_resend.lock()->isEnabled());
  EXPECT_EQ(secondsLeft(), 42) << "the countdown goes on to its stored end";
}

TEST_F(ActivationCodeEntryTest, AnUnreadableStoredFormatLoadsEmptyAndTheFieldTakesNoDigits) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  auto keystore = VexaKeystore::shared();
  // Plain text, an array, a bare string and a cut-off object: whatever is not a whole JSON object
  // loads as an empty one. Every round overwrites the one before, so the cut-off object is what
  // the second log-in finds.
  for (const char* stored : {"not JSON", "[1, 2]", "\"XXX-XXX\"", "{\"leng\": 7"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(keystore->storeData(dataFromString(stored), otpInfoKey(identifyTimer::activationDevice)));
    EXPECT_EQ(loadOtpInfo(identifyTimer::activationDevice), JSON::object());
  }
  // In again while the countdown runs: the stored format is what the field gets.
  auto again = backAndLogInAgain(*screen);
  ASSERT_TRUE(again);
  // An empty format leaves the length at 0, and with no room for a character the typed digits are
  // dropped.
  EXPECT_EQ(again->txt_activationCode.lock()->leng, 0);
  typeInto(again->txt_activationCode.lock(), "123");
  EXPECT_EQ(again->txt_activationCode.lock()->text(), "");
}

TEST_F(ActivationCodeEntryTest, AResendAfterTheCountdownBringsANewCodeAndCountdown) {
  auto screen = openCodeScreen();
  ASSERT_TRUE(screen);
  auto resend = screen->btn_resend.lock();
  const std::string first = latestCode();
  // One digit is left in the field so that its emptying after the resend can be seen.
  typeInto(screen->txt_activationCode.lock(), "1");
  // The whole countdown of 62 seconds; resend is enabled at its end.
  harness.advance(62);
  ASSERT_TRUE(resend->isEnabled());
  ASSERT_TRUE(driver().tap(resend));
  // The countdown starts with the reply and not with the tap, so the test waits for it before
  // moving the time on.
  ASSERT_TRUE(waitUntil([&] { return secondsLeft() > 0; })) << "the reply restarts the countdown";
  harness.advance(0.5);  // the new countdown's ring fades in
  EXPECT_NE(latestCode(), first);
  EXPECT_FALSE(resend->isEnabled());
  // Of 62 seconds 61.5 are left, and the fraction is dropped.
  EXPECT_EQ(secondsLeft(), 61) << "62 s, half a second ago";
  EXPECT_EQ(screen->txt_activationCode.lock()->text(), "") << "the field is emptied for the new code";

  // The first code is gone with the resend; the new one starts the activation.
  sendCode(*screen, first);
  ASSERT_TRUE(waitUntil([&] { return toastText(*screen).has_value(); }));
  ASSERT_TRUE(driver().tap(screen->txt_activationCode.lock()));
  // A full code with its separator has 7 characters, so 7 backspaces clear the refused one before
  // the new code is typed.
  driver().backspace(7);
  sendCode(*screen, latestCode());
  EXPECT_TRUE(waitFor<ActivateCreatePin>());
}

}  // namespace
