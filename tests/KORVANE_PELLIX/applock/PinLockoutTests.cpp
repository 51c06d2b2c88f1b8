/*
 * Exercises the PIN lockout: how refusals are counted, when a lock starts, how long it lasts and
 * what ends it. A screen passes an entry to checkPin and, on a refusal, calls recordFailure, which
 * tells it to show the attempts left or to run a PinLockoutCountdown. The counts, the blocked flag
 * and the end of the lock live in the user defaults, so screens share them and a restart keeps
 * them. A lock is lifted by the countdown or, if none ran, found to be over at the next entry.
 * Time moves through harness.advance.
 */
#include "KORVANE_PELLIX/applock/PinLockout.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/PinLockoutCountdown.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kPin[] = "246810";
constexpr char kWrong[] = "135791";

/// The least a PIN screen does with an entry: judge it, and act on a refusal as the PIN screens
/// do (the attempts text, or the countdown started afresh). Its result label is its only view.
class EntryScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    // The label exists once the view has loaded, so a screen has to be shown before enter() or
    // label() is called.
    lbl_result = UIView::make<UILabel>();
    view()->addSubview(lbl_result);
  }
  // checkPin comes first, and any outcome but a refusal returns before recordFailure, so an
  // accepted PIN is not counted as a failure. A refusal during a running lock is counted too.
  PinCheckOutcome enter(const std::string& pin) {
    auto lockout = PinLockout::shared();
    const auto outcome = lockout->checkPin(pin);
    if (outcome != PinCheckOutcome::refused) return outcome;
    const auto failure = lockout->recordFailure(PinLockout::clockNow());
    switch (failure.kind) {
      case PinFailureOutcome::Kind::attemptsLeft:
        lbl_result->setText(PinLockout::attemptsLeftText(failure.attemptsLeft));
        break;
      case PinFailureOutcome::Kind::lockStarted:
      case PinFailureOutcome::Kind::lockRunning:
        // The countdown gets a weak reference and a pointer to the label member, so it can find
        // the label without keeping the screen alive. Starting afresh during a lock does not
        // lengthen it, because the stored end stays.
        PinLockoutCountdown::start(myTimer, weakSelf(this), &EntryScreen::lbl_result);
        break;
      case PinFailureOutcome::Kind::noLockEnd: break;
    }
    return outcome;
  }
  // A label without text and a cleared one both read as "".
  std::string label() const { return lbl_result->text().value_or(""); }

  std::shared_ptr<UILabel> lbl_result;
  // Shared with the timer that drives it, so releasing the screen does not stop the countdown.
  std::shared_ptr<PinLockoutCountdown> myTimer;
};

std::shared_ptr<EntryScreen> showEntryScreen(AppHarness& harness) {
  auto screen = UIViewController::make<EntryScreen>();
  harness.show(screen);
  return screen;
}

/// Whole seconds from now to the stored end of the lock.
int64_t secondsToEnd() {
  // A missing end is reported and returned as -1 instead of being dereferenced. The cast drops any
  // fraction of a second, so exact expectations need the clock to stand still between the entry
  // and this reading.
  auto end = PinLockout::shared()->lockEnd();
  EXPECT_TRUE(end);
  return end ? static_cast<int64_t>(end->timeIntervalSince(PinLockout::clockNow())) : -1;
}

// Despite its name, failedTimeEqualTo4 holds the number of locks since the last reset: it is 0
// after four failures and 1 after the fifth.
void expectCounts(int64_t failed, int64_t locks, bool blocked) {
  auto lockout = PinLockout::shared();
  EXPECT_EQ(lockout->failedTime(), failed);
  EXPECT_EQ(lockout->failedTimeEqualTo4(), locks);
  EXPECT_EQ(lockout->isBlocked(), blocked);
}

class PinLockoutTest : public ::testing::Test {
 protected:
  // The harness member is constructed before SetUp runs, so the PIN is stored within its
  // environment.
  void SetUp() override { ASSERT_TRUE(AppPinStore::shared()->setPin(kPin)); }
  AppHarness harness{offlineHarness()};
};

TEST_F(PinLockoutTest, FiveWrongEntriesLockForThirtySecondsAndEachLaterLockLastsLonger) {
  auto screen = showEntryScreen(harness);
  // Attempts 1 to 4 leave 4, 3, 2 and 1, and none of them starts a lock.
  for (int64_t attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(screen->enter(kWrong), PinCheckOutcome::refused);
    EXPECT_EQ(screen->label(), PinLockout::attemptsLeftText(5 - attempt)) << attempt;
    expectCounts(attempt, 0, false);
  }
  // The fifth writes no text of its own: the label keeps the last until the first tick.
  screen->enter(kWrong);
  EXPECT_EQ(screen->label(), PinLockout::attemptsLeftText(1));
  expectCounts(5, 1, true);
  EXPECT_EQ(secondsToEnd(), 30);

  // During the lock the right PIN is refused and counted; the end stays.
  harness.advance(5);
  const auto end = PinLockout::shared()->lockEnd();
  // The sixth failure falls inside the lock, so it raises the failure count to 6 but neither
  // starts lock 2 nor moves the end.
  EXPECT_EQ(screen->enter(kPin), PinCheckOutcome::refused);
  expectCounts(6, 1, true);
  EXPECT_EQ(PinLockout::shared()->lockEnd(), end);

  // The label shows one less than the seconds left: 30 - 5 - 1 = 24 are left and it reads 23.
  // After 23 more, one second is left and it reads 0 while the lock still holds.
  harness.advance(1);
  EXPECT_EQ(screen->label(), PinLockout::retryText(23));
  harness.advance(23);
  EXPECT_EQ(screen->label(), PinLockout::retryText(0)) << "the last second shows 0";
  EXPECT_TRUE(PinLockout::shared()->isBlocked());
  harness.advance(1);
  EXPECT_EQ(screen->label(), "");
  EXPECT_FALSE(PinLockout::shared()->isBlocked());
  EXPECT_FALSE(screen->myTimer->isValid()) << "an ended countdown stops itself";

  // Released: one wrong entry is lock 2 at once, and after it one more is lock 3.
  const struct {
    int64_t lock;
    int64_t seconds;
  } later[] = {{2, 60}, {3, 90}};
  // Five wrong entries plus the right PIN refused during the lock. The loop raises this before
  // comparing, so it expects 7 and then 8.
  int64_t failed = 6;
  for (auto [lock, seconds] : later) {
    screen->enter(kWrong);
    expectCounts(++failed, lock, true);
    EXPECT_EQ(secondsToEnd(), seconds) << "lock " << lock;
    // The lock has to run out in full before the next pass; an entry made earlier would be counted
    // within this lock and start no new one.
    harness.advance(static_cast<double>(seconds));
    EXPECT_FALSE(PinLockout::shared()->isBlocked()) << "lock " << lock;
    EXPECT_EQ(screen->label(), "");
  }

  // The right PIN after a lock starts counting again from 0.
  EXPECT_EQ(screen->enter(kPin), PinCheckOutcome::accepted);
  // Acceptance clears the lock count as well, so the next wrong entry leaves 4 attempts again
  // instead of locking at once.
  expectCounts(0, 0, false);
  screen->enter(kWrong);
  EXPECT_EQ(screen->label(), PinLockout::attemptsLeftText(4));
}

TEST_F(PinLockoutTest, TwoScreensAliveAtOnceCountEveryFailure) {
  auto lockScreen = showEntryScreen(harness);
  auto signOff = UIViewController::make<EntryScreen>();
  lockScreen->present(signOff, /*animated=*/false);
  // Lets the presentation finish, so that the second screen's label exists before an entry is made
  // on it.
  harness.driver().runUntilIdle();
  // The entries alternate, so the second screen makes the second and fourth failure and its label
  // says 1 left. If screens kept counts of their own, it would say 3.
  for (int i = 0; i < 2; ++i) {
    lockScreen->enter(kWrong);
    signOff->enter(kWrong);
  }
  EXPECT_EQ(signOff->label(), PinLockout::attemptsLeftText(1));
  lockScreen->enter(kWrong);
  expectCounts(5, 1, true);
  EXPECT_EQ(signOff->enter(kPin), PinCheckOutcome::refused) << "the lock holds on the other screen";
}

TEST_F(PinLockoutTest, TheCountdownOutlivesItsScreenAndStillLiftsTheLock) {
  auto screen = showEntryScreen(harness);
  for (int i = 0; i < 5; ++i) screen->enter(kWrong);
  // Weak pointers observe both lifetimes without prolonging them.
  std::weak_ptr<PinLockoutCountdown> countdown = screen->myTimer;
  std::weak_ptr<EntryScreen> released = screen;
  // Showing another screen and resetting the local pointer releases both holders of the old one.
  harness.show(UIViewController::make<UIViewController>());
  screen.reset();
  EXPECT_TRUE(released.expired());
  ASSERT_FALSE(countdown.expired()) << "the timer holds the countdown";
  harness.advance(30);
  EXPECT_FALSE(PinLockout::shared()->isBlocked());
  EXPECT_TRUE(countdown.expired()) << "an ended countdown lets itself go";
}

TEST_F(PinLockoutTest, ALockThatEndedWhileTheApplicationWasClosedLetsTheRightPinIn) {
  for (auto wrongFirst : {false, true}) {
    SCOPED_TRACE(wrongFirst ? "wrong first entry" : "right first entry");
    PinLockout::shared()->reset();
    auto screen = showEntryScreen(harness);
    for (int i = 0; i < 5; ++i) screen->enter(kWrong);
    // The restart has to come before the time passes. The other way round, the running countdown
    // would lift the lock and there would be nothing left to test.
    harness.restartProcess();
    harness.advance(31);  // closed: no countdown ran, "blocked" is still set
    expectCounts(5, 1, true);
    screen = showEntryScreen(harness);
    if (wrongFirst) {
      EXPECT_EQ(screen->enter(kWrong), PinCheckOutcome::refused);
      // Compare the sixth failure during a running lock, which leaves the lock count at 1. Here
      // the end has passed, so the same failure starts lock 2.
      expectCounts(6, 2, true);
      EXPECT_EQ(secondsToEnd(), 60) << "the next lock at once";
    } else {
      EXPECT_EQ(screen->enter(kPin), PinCheckOutcome::accepted);
      expectCounts(0, 0, false);
    }
  }
}

TEST_F(PinLockoutTest, CountsAndARunningLockSurviveARestart) {
  auto screen = showEntryScreen(harness);
  for (int i = 0; i < 3; ++i) screen->enter(kWrong);
  harness.restartProcess();
  screen = showEntryScreen(harness);
  screen->enter(kWrong);
  EXPECT_EQ(screen->label(), PinLockout::attemptsLeftText(1));
  screen->enter(kWrong);
  harness.restartProcess();
  harness.advance(10);
  screen = showEntryScreen(harness);
  EXPECT_EQ(screen->enter(kPin), PinCheckOutcome::refused) << "20 seconds of the lock are left";
  EXPECT_EQ(secondsToEnd(), 20);
  // Three failures before the first restart, two after it, and the right PIN refused during the
  // lock make 6.
  expectCounts(6, 1, true);
}

TEST_F(PinLockoutTest, ATimeZoneChangeDuringALockLeavesTheRemainingSeconds) {
  // The zones lie on both sides of the starting one, UTC+7. If the end were kept as local wall
  // time, the change to UTC would move it by seven hours.
  for (const char* zone : {"America/New_York", "Pacific/Kiritimati", "UTC"}) {
    SCOPED_TRACE(zone);
    harness.env().updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Asia/Ho_Chi_Minh"; });
    PinLockout::shared()->reset();
    auto screen = showEntryScreen(harness);
    for (int i = 0; i < 5; ++i) screen->enter(kWrong);
    harness.advance(10);
    EXPECT_EQ(screen->label(), PinLockout::retryText(19));
    harness.env().updateDevice([zone](DeviceFacts& device) { device.timeZoneIdentifier = zone; });
    harness.advance(1);
    EXPECT_EQ(screen->label(), PinLockout::retryText(18));
    // After 11 of the 30 seconds the tick reports the true 19 left, while the label shows 18.
    EXPECT_EQ(PinLockout::shared()->countdownTick(PinLockout::clockNow()), PinCountdownStep::remaining(19));
    EXPECT_EQ(screen->enter(kPin), PinCheckOutcome::refused);
    // 10 + 1 + 19 reaches the original 30 seconds, so the refused entry above has not extended the
    // lock.
    harness.advance(19);
    EXPECT_FALSE(PinLockout::shared()->isBlocked());
  }
}

TEST_F(PinLockoutTest, ALockWithoutAReadableEndCountsAsEnded) {
  struct Case {
    const char* name;
    std::optional<std::string> end;
  };
  // The last text is a proper date but has no offset, so it names no definite instant and is
  // treated like the unreadable one.
  const Case cases[] = {{"no end", std::nullopt}, {"unreadable end", "tomorrow"}, {"no zone", "2030-01-01 10:00:00"}};
  for (const auto& c : cases) {
    for (auto wrongFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (wrongFirst ? ", wrong entry" : ", right entry"));
      auto& defaults = UserDefaults::standard();
      // Written by hand as lock 1 with one more failure during it. It is set again in each pass
      // because the entry below changes the counts.
      defaults.set(true, "blocked");
      defaults.set(int64_t{6}, "failedTime");
      defaults.set(int64_t{1}, "failedTimeEqualTo4");
      if (c.end)
        defaults.set(*c.end, "newTime");
      else
        defaults.removeObject("newTime");
      auto lockout = PinLockout::shared();
      EXPECT_EQ(lockout->countdownTick(PinLockout::clockNow()),
                PinCountdownStep::of(PinCountdownStep::Kind::noLockEnd));
      if (wrongFirst) {
        EXPECT_EQ(lockout->checkPin(kWrong), PinCheckOutcome::refused);
        // The seventh failure starts lock 2 and stores a readable end, which is why 60 seconds can
        // be measured from it.
        EXPECT_EQ(lockout->recordFailure(PinLockout::clockNow()),
                  PinFailureOutcome::of(PinFailureOutcome::Kind::lockStarted));
        expectCounts(7, 2, true);
        EXPECT_EQ(secondsToEnd(), 60);
      } else {
        EXPECT_EQ(lockout->checkPin(kPin), PinCheckOutcome::accepted);
        expectCounts(0, 0, false);
      }
    }
  }
}

TEST_F(PinLockoutTest, TheEndIsStoredAsUtcTextAndReadWithItsOffset) {
  auto screen = showEntryScreen(harness);
  for (int i = 0; i < 5; ++i) screen->enter(kWrong);
  // Matches the stored end because the clock has not moved since the fifth entry.
  const Date end = PinLockout::clockNow().addingTimeInterval(30);
  EXPECT_EQ(UserDefaults::standard().typedString("newTime"), end.description());
  // The date and time take 19 characters ("2030-01-01 10:00:00"), so the rest is the offset.
  EXPECT_EQ(end.description().substr(19), " +0000");
  // A text with another offset reads as the instant it names.
  const std::string inHoChiMinh = end.addingTimeInterval(7 * 3600 - 10).description().substr(0, 19) + " +0700";
  UserDefaults::standard().set(inHoChiMinh, "newTime");
  EXPECT_EQ(PinLockout::shared()->countdownTick(PinLockout::clockNow()), PinCountdownStep::remaining(20));
}

TEST_F(PinLockoutTest, TheLabelTextsJoinTheirParts) {
  // The language is set first because the expected texts are literals; the later switch takes
  // effect without a restart.
  UserDefaults::standard().set("en_lang", "lang");
  EXPECT_EQ(PinLockout::attemptsLeftText(3), "WRONG PIN 3 ATTEMPTS LEFT");
  EXPECT_EQ(PinLockout::attemptsLeftText(1), "WRONG PIN 1 ATTEMPT LEFT") << "the last attempt";
  EXPECT_EQ(PinLockout::retryText(12), "PLEASE TRY AGAIN 12S");
  UserDefaults::standard().set("vi_lang", "lang");
  EXPECT_EQ(PinLockout::attemptsLeftText(1), "SAI MÃ PIN 1 LẦN THỬ");
}

}  // namespace
