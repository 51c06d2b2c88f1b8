/*
 * Exercises the PIN sign-off screen through its keypad. Six digits are checked against the PIN in
 * AppPinStore; a wrong entry is counted in the shared PinLockout, and a right one runs the purpose
 * named by typeSercurity. The count lives outside the screen, so it outlasts a closed one and
 * carries over to the next. Tests move the harness clock to step the countdown and to end the
 * lock, then look at the boxes, the result line and the controller that was presented.
 */
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/PinLockoutCountdown.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/support/PinDots.h"

#include <gtest/gtest.h>

namespace {

// `key` selects what a right PIN runs and which texts the screen shows. `typeNotifi` may stay
// empty for purposes that do not need it.
std::shared_ptr<SecurityNoneAPI> presentPinSignOff(AppHarness& harness, UIViewController& host, std::string key,
                                                   std::string typeNotifi = "") {
  return presentFrom<SecurityNoneAPI>(harness, host, [&](SecurityNoneAPI& screen) {
    screen.typeSercurity = std::move(key);
    screen.typeNotifi = std::move(typeNotifi);
  });
}

class SecurityNoneAPITest : public ::testing::Test {
 protected:
  // Wrong entries need a stored PIN to be measured against: without one, six digits count as
  // nothing, which the keypad test relies on.
  void SetUp() override { ASSERT_TRUE(AppPinStore::shared()->setPin(kPin)); }
  AppHarness harness{offlineHarness()};
};

TEST_F(SecurityNoneAPITest, WrongPinsCountDownToALockThatTellsAGuesserNothing) {
  auto lockout = PinLockout::shared();
  // The sign-off of an operation, and the first step of a PIN change.
  const std::pair<const char*, const char*> purposes[] = {{"setting", "SettingsViewController"},
                                                          {"change_pin", "CreateChangePin"}};
  for (const auto& [key, next] : purposes) {
    SCOPED_TRACE(key);
    // The lockout is shared, so the second purpose must not start from what the first one left
    // behind.
    lockout->reset();
    auto host = showHost(harness);
    auto screen = presentPinSignOff(harness, *host, key);
    // The fifth failure locks, so the text after attempt 1 offers 4 more and after attempt 4
    // offers 1.
    for (int64_t attempt = 1; attempt <= 4; ++attempt) {
      enterDigits(harness, kWrongPin);
      EXPECT_EQ(resultLine(*screen), PinLockout::attemptsLeftText(5 - attempt)) << attempt;
      EXPECT_EQ(screen->enteredPin(), "") << "emptied";
    }
    EXPECT_FALSE(screen->myTimer) << "no countdown before the lock";

    enterDigits(harness, kWrongPin);
    EXPECT_TRUE(lockout->isBlocked());
    ASSERT_TRUE(screen->myTimer);
    const auto end = lockout->lockEnd();
    ASSERT_TRUE(end);
    // The clock has not moved since the fifth failure, so the whole 30 seconds are still ahead.
    EXPECT_EQ(end->timeIntervalSince(PinLockout::clockNow()), 30);
    harness.advance(1);
    // The line runs one below the time left: 1 second into the 30, 29 remain and it shows 28; a
    // second later it shows 27.
    EXPECT_EQ(resultLine(*screen), PinLockout::retryText(28));

    // During the lock the right PIN and a wrong one leave the screen alike: emptied, counted, the
    // lock's message, the end where it was.
    enterDigits(harness, kWrongPin);
    const std::string resultAfterWrong = resultLine(*screen);
    // Taken after the wrong PIN, so that the right PIN can be shown to add exactly one failure and
    // change nothing else.
    const int64_t failuresAfterWrong = lockout->failedTime();
    EXPECT_EQ(screen->enteredPin(), "");
    enterDigits(harness, kPin);
    // Further layout passes must not submit the same six digits again, or the failure count would
    // rise by more than 1.
    for (int pass = 0; pass < 3; ++pass) {
      screen->view()->setNeedsLayout();
      harness.driver().layout();
      harness.driver().runUntilIdle();
    }
    EXPECT_EQ(screen->enteredPin(), "") << "the right PIN is emptied too";
    EXPECT_EQ(resultLine(*screen), resultAfterWrong);
    EXPECT_EQ(lockout->failedTime(), failuresAfterWrong + 1) << "counted once";
    EXPECT_EQ(lockout->lockEnd(), end);
    harness.advance(1);
    EXPECT_EQ(resultLine(*screen), PinLockout::retryText(27));

    // Its end accepts nothing by itself; the right PIN typed after it runs the purpose, once.
    harness.advance(30);
    // By now 1 + 1 + 30 = 32 seconds have passed since the lock began, so its end is behind.
    EXPECT_FALSE(lockout->isBlocked());
    EXPECT_EQ(resultLine(*screen), "");
    EXPECT_EQ(host->presentedViewController(), screen);
    // The right PIN was typed during the lock, but that entry must not be remembered and run once
    // the lock ends.
    EXPECT_EQ(presentationsOf(next), 0);
    enterDigits(harness, kPin);
    EXPECT_EQ(lockout->failedTime(), 0);
    EXPECT_EQ(presentationsOf(next), 1) << harness.driver().dumpControllers();
  }
}

TEST_F(SecurityNoneAPITest, BackAfterThreeWrongPinsKeepsTheCountForTheNextScreen) {
  auto host = showHost(harness);
  auto first = presentPinSignOff(harness, *host, "setting");
  for (int i = 0; i < 3; ++i) enterDigits(harness, kWrongPin);
  tapBack(harness, *first);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
  EXPECT_EQ(PinLockout::shared()->failedTime(), 3);
  EXPECT_EQ(presentationsOf("SettingsViewController"), 0) << "nothing runs";

  auto next = presentPinSignOff(harness, *host, "setting");
  // The three earlier failures still count, so this first wrong PIN on the new screen is the
  // fourth and leaves 5 - 4 = 1 attempt.
  enterDigits(harness, kWrongPin);
  EXPECT_EQ(resultLine(*next), PinLockout::attemptsLeftText(1));
}

TEST_F(SecurityNoneAPITest, TheKeypadTakesSixDigitsAndDeletesFromTheRight) {
  AppPinStore::shared()->removePin();  // six digits then change nothing
  auto host = showHost(harness);
  auto screen = presentPinSignOff(harness, *host, "setting");
  enterDigits(harness, "1234567");
  EXPECT_EQ(screen->enteredPin(), "123456") << "the seventh is ignored";
  tapDelete(harness);
  EXPECT_EQ(screen->enteredPin(), "12345");
  EXPECT_TRUE(screen->txt_6.lock()->text().empty()) << "the sixth first";
  enterDigits(harness, "9");
  EXPECT_EQ(screen->enteredPin(), "123459");
  // Seven deletes for six digits: the last one meets empty boxes and must do no harm.
  for (int i = 0; i < 7; ++i) tapDelete(harness);
  EXPECT_EQ(screen->enteredPin(), "");

  // Six digits were complete twice, as 123456 and as 123459, yet with no PIN stored neither entry
  // counts as a failure or writes a message.
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
  EXPECT_EQ(resultLine(*screen), "");
  EXPECT_EQ(host->presentedViewController(), screen);
  EXPECT_FALSE(screen->txt_1.lock()->isFirstResponder()) << "closed to direct editing";
}

TEST_F(SecurityNoneAPITest, EachBoxShowsFilledOnceItsDigitIsInAndEmptyOnceDeleted) {
  auto host = showHost(harness);
  auto screen = presentPinSignOff(harness, *host, "setting");
  harness.advance(0.3);
  // In these strings `*` is a box shown as filled and `o` an empty one, from left to right.
  EXPECT_EQ(shownPinDots(*screen), "oooooo");
  // A person's taps come a few tenths of a second apart.
  const std::pair<std::string, const char*> taps[] = {{"1", "*ooooo"},   {"3", "**oooo"}, {"5", "***ooo"},
                                                      {"del", "**oooo"}, {"7", "***ooo"}, {"9", "****oo"}};
  // Each row builds on the taps before it: after 1, 3, 5, a delete, 7 and 9, four digits are in,
  // hence "****oo".
  for (const auto& [key, dots] : taps) {
    key == "del" ? tapDelete(harness) : enterDigits(harness, key);
    harness.advance(0.3);
    EXPECT_EQ(shownPinDots(*screen), dots) << "after " << key;
  }
}

TEST_F(SecurityNoneAPITest, TheTextsFollowThePurposeAndTheScreenCountsAsASecurityScreen) {
  auto host = showHost(harness);
  for (const std::string key : {"change_pin", "notifi_confirm"}) {
    auto screen = presentPinSignOff(harness, *host, key);
    // The flag is up while the sign-off shows and falls when it is left, so each round has to go
    // back before the next one checks it.
    EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow.load());
    EXPECT_NE(logFileContents().find("[INFO] Security did begin"), std::string::npos);
    // Of the two keys, "change_pin" has a title and a prompt line of its own, while the other
    // takes the general title.
    const bool change = key == "change_pin";
    EXPECT_EQ(screen->nav_item_title.lock()->title(), localizedText(change ? "prompt.pin.change" : "prompt.pin.enter"));
    if (change) {
      EXPECT_EQ(screen->lbl_form.lock()->text(), localizedText("prompt.pin.change.enter.current"));
    }
    tapBack(harness, *screen);
    EXPECT_FALSE(SecurityToken::shared()->isSecurityWillShow.load());
  }
}

TEST_F(SecurityNoneAPITest, ARightPinRunsItsPurposeAndAnUnknownOneStaysWithTheDigits) {
  struct Case {
    std::string key;
    bool closes;
  };
  // The first three purposes close the sign-off. The unknown one has nothing to run, so the screen
  // stays with its six digits in place.
  for (const auto& [key, closes] :
       {Case{"notifi_confirm", true}, Case{"inbox", true}, Case{"setting", true}, Case{"no_such_purpose", false}}) {
    SCOPED_TRACE(key);
    auto host = showHost(harness);
    auto screen = presentPinSignOff(harness, *host, key, "SYNC");
    // A failure comes first so that the 0 below shows a reset; without it the count would have
    // been 0 anyway.
    enterDigits(harness, kWrongPin);
    enterDigits(harness, kPin);
    EXPECT_EQ(PinLockout::shared()->failedTime(), 0) << "reset";
    // Closed can mean that nothing is presented, or that the settings screen has taken over, so
    // the check only asks whether the sign-off is still there.
    EXPECT_EQ(host->presentedViewController() == screen, !closes);
    if (!closes) {
      EXPECT_EQ(screen->enteredPin(), kPin);
    }
    if (key == "setting") {
      auto settings = std::dynamic_pointer_cast<SettingsViewController>(host->presentedViewController());
      ASSERT_TRUE(settings);
      EXPECT_EQ(settings->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
      EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromRight);
    } else if (closes) {
      EXPECT_FALSE(host->presentedViewController()) << "the plain presenter gets nothing";
    }
  }
}

}  // namespace
