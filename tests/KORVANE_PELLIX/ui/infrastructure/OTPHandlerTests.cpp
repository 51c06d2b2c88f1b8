/*
 * Checks how a reply becomes a field format, a stored record and a resend countdown on the button.
 * The shared handler sets the fields, saves the format in the keystore and writes the deadline to
 * the user defaults as an absolute date, against which the seconds left are measured. Tests that
 * use the handler build the harness first, then move time with advance, which lets them compare
 * exact dates and seconds. Reading the deadline back shows whether a countdown was started,
 * resumed or cleared.
 */
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTimer.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/CodeEntryTestSupport.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const JSON kSimReply{{"hasSeparator", true}, {"otpFormat", "XXX-XXX"}, {"responseID", "r"}, {"nextOtpDelay", 30}};

std::optional<Date> deadline(const std::string& key) { return UserDefaults::standard().date(key); }

/// The label showing `text` inside `screen`'s view, if any.
bool shows(UITestDriver& driver, UIViewController& screen, const std::string& text) {
  // The query covers labels that are not visible too, and whatever the driver finds. The ancestor
  // check then drops matches that belong to another screen.
  UITestDriver::Query query;
  query.text = text;
  query.visibleOnly = false;
  for (const auto& view : driver.findAll(query))
    if (view->isDescendant(*screen.view())) return true;
  return false;
}

/// The button's look while counting, or idle with its image.
void expectCounting(const UIReloadButton& button, const std::string& seconds) {
  // The text is a parameter because the number lags the start: right after a countdown begins the
  // button is already disabled while no number is shown yet.
  EXPECT_FALSE(button.isEnabled());
  EXPECT_FALSE(button.progressBar->isHidden());
  EXPECT_TRUE(button.imgResend->isHidden());
  EXPECT_EQ(button.numberDelay->text(), seconds);
}
void expectIdle(const UIReloadButton& button) {
  EXPECT_TRUE(button.isEnabled());
  EXPECT_TRUE(button.progressBar->isHidden());
  EXPECT_FALSE(button.imgResend->isHidden());
  EXPECT_EQ(button.imgResend->image(), UIImage::named("reload-enable"));
  EXPECT_TRUE(button.numberDelay->isHidden());
}

// The halves are split at the first separator and count no separators: XX-XX-XX gives 2 and 4,
// while leng is the full 8. A reply that names no separator gets "-". hasSeparator must be a real
// boolean: the string "true" is treated like false, giving zero halves and isEmptyFormat but
// keeping the length of 7. Without otpFormat the length is 9, and a numeric responseID is not
// taken over.
TEST(OTPHandlerTest, RepliesGiveTheFieldsFormatAndTheResendDelay) {
  AppHarness harness(offlineHarness());
  auto handler = OTPHandler::shared();
  const struct {
    JSON reply;
    JSON format;
  } formats[] = {
      {{{"hasSeparator", true}, {"otpFormat", "XXX-XXX"}, {"responseID", "r"}},
       {{"lengLeft", 3},
        {"lengRight", 3},
        {"leng", 7},
        {"isEmptyFormat", false},
        {"separator", "-"},
        {"requestID", "r"}}},
      {{{"hasSeparator", true}, {"separatorChar", ""}, {"otpFormat", "XX-XX-XX"}},
       {{"lengLeft", 2},
        {"lengRight", 4},
        {"leng", 8},
        {"isEmptyFormat", false},
        {"separator", "-"},
        {"requestID", ""}}},
      {{{"hasSeparator", true}, {"separatorChar", " "}, {"otpFormat", "XXXX XXXX"}},
       {{"lengLeft", 4},
        {"lengRight", 4},
        {"leng", 9},
        {"isEmptyFormat", false},
        {"separator", " "},
        {"requestID", ""}}},
      {{{"hasSeparator", false}, {"otpFormat", "XXX-XXX"}},
       {{"lengLeft", 0}, {"lengRight", 0}, {"leng", 7}, {"isEmptyFormat", true}, {"requestID", ""}}},
      {{{"hasSeparator", "true"}, {"otpFormat", "XXX-XXX"}},
       {{"lengLeft", 0}, {"lengRight", 0}, {"leng", 7}, {"isEmptyFormat", true}, {"requestID", ""}}},
      {{{"hasSeparator", true}, {"responseID", 7}},
       {{"lengLeft", 0}, {"lengRight", 0}, {"leng", 9}, {"isEmptyFormat", true}, {"requestID", ""}}},
      // Lengths are characters: Arabic-Indic digits take two bytes each.
      {{{"hasSeparator", true}, {"otpFormat", "\u0661\u0662\u0663-\u0664\u0665\u0666"}},
       {{"lengLeft", 3},
        {"lengRight", 3},
        {"leng", 7},
        {"isEmptyFormat", false},
        {"separator", "-"},
        {"requestID", ""}}},
  };
  for (const auto& c : formats) EXPECT_EQ(handler->otpFormat(c.reply), c.format) << c.reply.dump();
  EXPECT_EQ(handler->otpFormat(std::nullopt)["leng"], 9);
  EXPECT_EQ(handler->separator(std::nullopt), "");

  // A positive whole number is used as given. Zero, a string, a fraction, a boolean, a missing key
  // or no reply at all gives 60 seconds.
  const std::pair<JSON, int64_t> delays[] = {{{{"nextOtpDelay", 30}}, 30},   {{{"nextOtpDelay", 0}}, 60},
                                             {JSON::object(), 60},           {{{"nextOtpDelay", "30"}}, 60},
                                             {{{"nextOtpDelay", 30.5}}, 60}, {{{"nextOtpDelay", true}}, 60}};
  for (const auto& [reply, seconds] : delays) EXPECT_EQ(handler->nextOtpDelay(reply), seconds) << reply.dump();
  EXPECT_EQ(handler->nextOtpDelay(std::nullopt), 60);
}

TEST(OTPHandlerTest, ContextsAreTheirRawValuesOneToThirteen) {
  EXPECT_EQ(rawValue(identifyTimer::activationDevice), 1);
  EXPECT_EQ(rawValue(identifyTimer::activateSim), 5);
  EXPECT_EQ(rawValue(identifyTimer::resetPassword), 13);
  EXPECT_EQ(identifyTimerFromRaw(2), identifyTimer::changeEmail);
  for (int raw : {0, 14, -1}) EXPECT_FALSE(identifyTimerFromRaw(raw)) << raw;
  // Stored entries start with the context's raw value. A countdown key puts the user name right
  // after it, so one context can hold separate countdowns for different users.
  EXPECT_EQ(otpInfoKey(identifyTimer::changeEmail), "2-otp");
  EXPECT_EQ(countdownKey(1, "alice", kDelayTime), "1alice-DELAY_TIME");
}

// One call has to do four things: format both fields, store the format with its duration, write
// the deadline and start the button. The start date is taken before that call, so the deadline can
// be compared exactly.
TEST(OTPHandlerTest, AnnouncedCodeFormatsTheFieldsStoresItAndCountsDownOnTheButton) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  auto& driver = harness.driver();
  auto second = UIView::make<CustomTextField>(CGRect{20, 150, 300, 40});
  screen->view()->addSubview(second);
  const Date start;

  OTPHandler::shared()->applyOTPFormat(OTPSentToast::otpSent, screen->resendButton, {screen->field, second},
                                       identifyTimer::activateSim, kSimReply, /*isExpiry=*/false);
  for (const auto& field : {screen->field, second}) {
    EXPECT_EQ(field->leftLeng, 3);
    EXPECT_EQ(field->rightLeng, 3);
    EXPECT_EQ(field->leng, 7);
    EXPECT_EQ(field->separator, "-");
    EXPECT_FALSE(field->isEmptyFormat);
  }
  auto stored = VexaKeystore::shared()->loadAsData("5-otp");
  ASSERT_TRUE(stored);
  EXPECT_EQ(JSONSerialization::jsonObject(*stored), JSON({{"duration", 30},
                                                          {"separator", "-"},
                                                          {"lengLeft", 3},
                                                          {"lengRight", 3},
                                                          {"leng", 7},
                                                          {"isEmptyFormat", false},
                                                          {"requestID", "r"}}));
  // The reply's 30 seconds are stored as a deadline 32 seconds ahead, two more than announced.
  EXPECT_EQ(deadline("5-DELAY_TIME"), start.addingTimeInterval(32));
  EXPECT_TRUE(OTPHandler::shared()->isCountingDown(5, false, std::nullopt));

  driver.advance(0.2);
  EXPECT_TRUE(shows(driver, *screen, localizedText("result.otp.send"))) << driver.dumpViews();
  expectCounting(*screen->resendButton, "");
  // The number shown is one below the whole seconds left: 30.8 s left shows 29, and 2.8 s left
  // shows 1. At 30.2 s there are 1.8 s left, the result would be 0, and the button goes idle and
  // the stored deadline is removed.
  driver.advance(1);  // 1.2 s: 30.8 s left
  expectCounting(*screen->resendButton, "29");
  EXPECT_NE(screen->resendButton->progressBar->progressLayer->animation("progressAnim"), nullptr);
  driver.advance(28);  // 29.2 s
  expectCounting(*screen->resendButton, "1");
  driver.advance(1);  // 30.2 s: at most one second left
  expectIdle(*screen->resendButton);
  EXPECT_FALSE(deadline("5-DELAY_TIME"));
  EXPECT_FALSE(OTPHandler::shared()->isCountingDown(5, false, std::nullopt));
  EXPECT_EQ(OTPHandler::shared()->getDurationFromStore(identifyTimer::activateSim, false, std::nullopt), 0);
}

TEST(OTPHandlerTest, ACountdownOutlivesItsScreenAndResumesAfterARestartWithoutAMessage) {
  AppHarness harness(offlineHarness());
  const Date start;
  {
    auto screen = presentCodeScreen(harness);
    OTPHandler::shared()->startCountdown(kSimReply, identifyTimer::activationDevice, screen->resendButton,
                                         OTPSentToast::activationCode, false, std::string("alice"));
    harness.advance(5);
    std::weak_ptr<CodeScreen> left = screen;
    // Dismissing the screen and dropping the test's own pointer leaves nothing that should keep it
    // alive, so a lock that still succeeds would mean the running countdown owns it.
    screen->presentingViewController()->dismiss(/*animated=*/false);
    screen.reset();
    harness.driver().runUntilIdle();
    EXPECT_FALSE(left.lock()) << "the countdown holds the button, never the screen";
  }
  harness.advance(15);
  // Twenty seconds have passed by now. What the new process knows of the countdown comes from the
  // stored deadline, so the handler is fetched again afterwards.
  harness.restartProcess();

  auto screen = presentCodeScreen(harness);
  auto handler = OTPHandler::shared();
  ASSERT_TRUE(handler->isCountingDown(1, false, std::string("alice")));
  // Without the user name the lookup uses a different key, under which nothing was stored.
  EXPECT_FALSE(handler->isCountingDown(1, false, std::nullopt));
  const int64_t left = handler->getDurationFromStore(identifyTimer::activationDevice, false, std::string("alice"));
  // The deadline was set to 32 s after the start and 20 s are gone, which leaves 12.
  EXPECT_EQ(left, 12);
  handler->startCountdownWithDuration(left, identifyTimer::activationDevice, screen->resendButton,
                                      OTPSentToast::activationCode, false, std::string("alice"));
  // A fresh countdown of 12 would have put the deadline at 20 + 12 + 2 = 34 s. It still being 32 s
  // shows that the running one was resumed, which is also why no message appears.
  EXPECT_EQ(deadline("1alice-DELAY_TIME"), start.addingTimeInterval(32)) << "the stored deadline stays";
  harness.advance(1.2);  // 21.2 s
  EXPECT_FALSE(shows(harness.driver(), *screen, localizedText("result.activation.code.send")));
  expectCounting(*screen->resendButton, "9");
  harness.advance(10);  // 31.2 s
  expectIdle(*screen->resendButton);

  // Once the deadline has passed, the screen's next countdown is a new one, with its message.
  harness.advance(5);
  // The clock is at 36.2 s, past the deadline of 32 s, so the same call with the same 12 seconds
  // now starts anew: the deadline is 14 s from now and the message is shown.
  handler->startCountdownWithDuration(left, identifyTimer::activationDevice, screen->resendButton,
                                      OTPSentToast::activationCode, false, std::string("alice"));
  EXPECT_EQ(deadline("1alice-DELAY_TIME"), Date().addingTimeInterval(14));
  harness.advance(0.2);
  EXPECT_TRUE(shows(harness.driver(), *screen, localizedText("result.activation.code.send")));
  expectCounting(*screen->resendButton, "");
}

// A clear that names no user removes the context's plain deadline and also the one of the user
// name held in the keystore. Alice's deadline is written by hand here, because the announced
// format starts its countdown without a user name.
TEST(OTPHandlerTest, ClearingWithoutUserNameEndsTheCountdownOfAnnouncedFormat) {
  AppHarness harness(offlineHarness());
  ASSERT_TRUE(VexaKeystore::shared()->store("alice", "username"));
  auto screen = presentCodeScreen(harness);
  OTPHandler::shared()->applyOTPFormat(std::nullopt, screen->resendButton, {screen->field}, identifyTimer::activateSim,
                                       kSimReply, false);
  UserDefaults::standard().set(Date().addingTimeInterval(40), "5alice-DELAY_TIME");
  harness.advance(3.2);
  expectCounting(*screen->resendButton, "27");

  OTPHandler::shared()->clearCountdown(identifyTimer::activateSim, false, "");
  EXPECT_FALSE(deadline("5-DELAY_TIME"));
  EXPECT_FALSE(deadline("5alice-DELAY_TIME"));
  // Clearing removes the stored dates at once; the button is checked a second later, after the
  // countdown has had time to notice.
  harness.advance(1);
  expectIdle(*screen->resendButton);

  // A user name given clears that user's countdown only.
  UserDefaults::standard().set(Date().addingTimeInterval(40), "5bob-DELAY_TIME");
  UserDefaults::standard().set(Date().addingTimeInterval(40), "5-DELAY_TIME");
  OTPHandler::shared()->clearCountdown(identifyTimer::activateSim, false, "bob");
  EXPECT_FALSE(deadline("5bob-DELAY_TIME"));
  EXPECT_TRUE(deadline("5-DELAY_TIME"));
}

// Deadlines are points in time, so a change of zone must not alter the seconds left. The reply
// starts a 32 s deadline, and passing no toast starts the countdown without a message.
TEST(OTPHandlerTest, ATimeZoneChangeMovesNoStoredDeadline) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  OTPHandler::shared()->startCountdown(kSimReply, identifyTimer::changeEmail, screen->resendButton, std::nullopt, false,
                                       std::nullopt);
  harness.advance(10.2);
  expectCounting(*screen->resendButton, "20");
  // Westward by fourteen hours, then eastward by two.
  harness.env().updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "America/Los_Angeles"; });
  // At 10.2 s there are 21.8 s left. The store reports the whole seconds, 21, while the button
  // shows one less, 20.
  EXPECT_EQ(OTPHandler::shared()->getDurationFromStore(identifyTimer::changeEmail, false, std::nullopt), 21);
  harness.advance(10);
  expectCounting(*screen->resendButton, "10");
  harness.env().updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Asia/Tokyo"; });
  EXPECT_TRUE(OTPHandler::shared()->isCountingDown(2, false, std::nullopt));
  harness.advance(10);
  expectIdle(*screen->resendButton);
}

// The expiry text subtracts one from the count it is given, so 30 reads as 29. The number stands
// between two localized parts and is set two points larger than they are.
TEST(OTPHandlerTest, AnExpiryCountdownWritesItsTextOneBelowTheButtonCount) {
  AppHarness harness(offlineHarness());
  auto text = expiryCountdownText(30);
  EXPECT_EQ(text.string(),
            localizedText("placeholder.otp.code.expire1") + " 29 " + localizedText("placeholder.otp.code.expire2"));
  const auto runs = text.runs();
  // Stops the test on a different number of runs, since the loop below indexes the three sizes by
  // run.
  ASSERT_EQ(runs.size(), 3u);
  const CGFloat sizes[] = {14, 16, 14};
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(fontAttribute(runs[i].attributes)->pointSize(), sizes[i]);
    EXPECT_EQ(colorAttribute(runs[i].attributes, NSAttributedStringKeys::foregroundColor), enableTextColor());
  }

  auto screen = presentCodeScreen(harness);
  auto countdown = CustomTimer::make({});
  int updates = 0;
  countdown->update = [&updates](int64_t) { ++updates; };
  countdown->handlerButton = screen->resendButton;
  // The raw context 3 and the time type make up the key 3-EXPIRES_TIME that is checked at the end.
  countdown->setupNum = 3;
  countdown->count = 12;
  countdown->otpTimeType = kExpiresTime;
  countdown->resumeOrStart(std::nullopt);
  std::weak_ptr<CustomTimer> weak = countdown;
  // The test gives up its own reference here, so from now on the timer must keep itself alive
  // until it stops.
  countdown.reset();
  EXPECT_TRUE(weak.lock()) << "kept by its running animation, then by its timer";
  harness.advance(1.2);
  ASSERT_TRUE(weak.lock());
  // The count of 12 gets no two extra seconds. After 1.2 s there are 10.8 left, the button count
  // is 9, and the text made from it reads 8.
  EXPECT_EQ(weak.lock()->labelAnimation->text(), expiryCountdownText(9).string());
  EXPECT_EQ(updates, 1);
  harness.advance(10);
  EXPECT_FALSE(deadline("3-EXPIRES_TIME"));
  EXPECT_FALSE(weak.lock()) << "released once its timer stopped";
}

}  // namespace
