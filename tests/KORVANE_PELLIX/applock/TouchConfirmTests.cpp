#include "KORVANE_PELLIX/applock/TouchConfirm.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Outcome = LocalAuthenticationStandIn::Outcome;

// The purpose is set inside `presentFrom`, before the screen is presented, so it is in place by
// the time the prompt starts. The prompt may already be under way when this returns.
std::shared_ptr<TouchConfirm> presentTouchConfirm(AppHarness& harness, UIViewController& host, std::string key) {
  return presentFrom<TouchConfirm>(harness, host, [&](TouchConfirm& screen) { screen.typeSercurity = std::move(key); });
}

std::shared_ptr<LocalAuthenticationStandIn> biometrics() { return LocalAuthenticationStandIn::shared(); }

// `viewWithTag` searches the whole tree under the screen's view, so the overlay is found at
// whatever depth it sits.
bool spinnerOn(UIViewController& screen) { return screen.view()->viewWithTag(kSpinnerOverlayTag) != nullptr; }

/// The platform answers off the main thread: waits until the answer of the prompt has reached
/// `screen` and what it queued has run.
void answered(AppHarness& harness, TouchConfirm& screen) {
  // With no prompt running, as when the device refuses beforehand, this holds at once and the
  // draining below does the work. A failed assertion leaves this helper but not the test that
  // called it.
  ASSERT_TRUE(harness.runUntil([&] { return !screen.isPrompting(); }));
  harness.driver().runUntilIdle();
}

// Counts occurrences, not lines, over the whole log file. `line` must not be empty, because the
// search moves on by its length.
int timesLogged(const std::string& line) {
  const std::string log = logFileContents();
  int times = 0;
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++times;
  return times;
}

bool logged(const std::string& line) { return timesLogged(line) > 0; }

// `harness` has to stay above `host`: members are built in order, and showing the host needs a
// harness that already exists.
class TouchConfirmTest : public ::testing::Test {
 protected:
  AppHarness harness{offlineHarness()};
  std::shared_ptr<SendScreen> host = showHost(harness);
};

TEST_F(TouchConfirmTest, ThePromptComesByItselfAndAFailedMatchWaitsForRetry) {
  biometrics()->enqueue(Outcome{LAError::authenticationFailed});
  auto screen = presentTouchConfirm(harness, *host, "setting");
  answered(harness, *screen);
  // Both flags are still set after a failed match, since the screen is still up and waiting; the
  // successful retry is what clears `isProcessingBiometrics`.
  EXPECT_TRUE(SecurityToken::shared()->isProcessingBiometrics.load());
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow.load());
  auto evaluations = biometrics()->evaluations();
  ASSERT_EQ(evaluations.size(), 1u) << "without a tap";
  EXPECT_EQ(evaluations[0].policy, LAPolicy::deviceOwnerAuthenticationWithBiometrics);
  EXPECT_EQ(evaluations[0].localizedReason, " ");
  EXPECT_EQ(evaluations[0].localizedFallbackTitle, " ");
  EXPECT_EQ(host->presentedViewController(), screen) << "a failed match stays";
  EXPECT_EQ(screen->navItem.lock()->title(), localizedText("button.title.confirm.biometrics"));
  EXPECT_EQ(screen->touch_text.lock()->text(), localizedText("prompt.biometrics.scan.decription"));

  // An outcome without an error is a match. The retry adds exactly one evaluation, from 1 to 2.
  biometrics()->enqueue(Outcome{});
  ASSERT_TRUE(harness.driver().tap(screen->btn_retry.lock()));
  answered(harness, *screen);
  EXPECT_EQ(biometrics()->evaluations().size(), 2u);
  EXPECT_TRUE(logged("[INFO] KORVANE_PELLIX/TouchConfirm-securityString() Security type is setting"));
  EXPECT_TRUE(std::dynamic_pointer_cast<SettingsViewController>(host->presentedViewController()))
      << harness.driver().dumpControllers();
  // Read before the clock is advanced: the push can be found just as long as its animation sits on
  // the window's layer.
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromRight);
  EXPECT_FALSE(SecurityToken::shared()->isProcessingBiometrics.load());
  EXPECT_FALSE(spinnerOn(*screen)) << "the spinner goes with the screen";
}

TEST_F(TouchConfirmTest, ACancelClosesSilentlyAndTheRefusalsOfTheDeviceCloseWithTheirToast) {
  struct Case {
    const char* name;
    std::optional<LAError> reply;             // the prompt's answer
    LocalAuthenticationStandIn::State state;  // or the device's state before any prompt
    std::optional<std::string> toastKey;
  };
  const Case cases[] = {
      {"cancelled", LAError::userCancel, {}, std::nullopt},
      {"locked out", std::nullopt, {.lockedOut = true}, "alert.biometrics.error.lockedOut"},
      {"not enrolled", std::nullopt, {.biometryEnrolled = false}, "alert.biometrics.error.notEnroll"},
      {"not available", std::nullopt, {.biometryAvailable = false}, "alert.biometrics.error.notAvailabel"},
      {"locked out by the prompt", LAError::biometryLockout, {}, "alert.biometrics.error.lockedOut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log keeps growing from case to case, so each case compares with a count taken at its
    // start.
    const int unavailableBefore = timesLogged("[ERROR] Biometrics Not available");
    // Set in every case, so that a refusal does not carry over: the last case needs a device that
    // is available again after "not available".
    biometrics()->setState(c.state);
    if (c.reply) biometrics()->enqueue(Outcome{c.reply});
    auto screen = presentTouchConfirm(harness, *host, "setting");
    answered(harness, *screen);
    EXPECT_FALSE(host->presentedViewController()) << harness.driver().dumpControllers();
    EXPECT_EQ(toastText(*host), c.toastKey ? std::optional(localizedText(*c.toastKey)) : std::nullopt);
    // The error line belongs to refusals found before a prompt. The lockout reported by the prompt
    // shows the same toast as "locked out" but adds no line.
    EXPECT_EQ(timesLogged("[ERROR] Biometrics Not available") - unavailableBefore, c.reply ? 0 : 1);
    EXPECT_EQ(presentationsOf("SettingsViewController"), 0);
    harness.advance(4);  // the toast goes
  }
}

TEST_F(TouchConfirmTest, FiveFailedMatchesLockBiometricsOutAndCloseTheScreen) {
  // The failures are all queued up front. The presentation uses the first and the retries use the
  // rest: with a limit of five, one automatic prompt and four taps.
  for (int i = 0; i < LocalAuthenticationStandIn::failedMatchesBeforeLockout; ++i)
    biometrics()->enqueue(Outcome{LAError::authenticationFailed});
  auto screen = presentTouchConfirm(harness, *host, "setting");
  answered(harness, *screen);
  for (int retry = 1; retry < LocalAuthenticationStandIn::failedMatchesBeforeLockout; ++retry) {
    // Checked before each tap: the screen must outlive every failure short of the limit, and close
    // on the last one.
    ASSERT_EQ(host->presentedViewController(), screen) << retry;
    ASSERT_TRUE(harness.driver().tap(screen->btn_retry.lock()));
    answered(harness, *screen);
  }
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(toastText(*host), localizedText("alert.biometrics.error.lockedOut"));
}

TEST_F(TouchConfirmTest, AnUnknownPurposeKeepsTheSpinnerAndAPromptLeftByBackRunsNothing) {
  biometrics()->enqueue(Outcome{});
  auto unknown = presentTouchConfirm(harness, *host, "change_pin");  // the PIN's own purpose
  answered(harness, *unknown);
  EXPECT_EQ(host->presentedViewController(), unknown);
  EXPECT_TRUE(spinnerOn(*unknown));
  EXPECT_TRUE(logged("Security type is change_pin"));
  // The spinner and the screen are removed by hand, because a match with an unknown purpose leaves
  // both in place and the second half needs an uncovered host.
  hideSpinner(*unknown);
  unknown->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();

  // The delay of 2 keeps the prompt open while back is tapped. Advancing by 3 then lets its
  // successful answer arrive after the screen has closed.
  biometrics()->enqueue(Outcome{.error = std::nullopt, .delay = 2});
  auto left = presentTouchConfirm(harness, *host, "setting");
  ASSERT_EQ(host->presentedViewController(), left);
  tapBack(harness, *left);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
  harness.advance(3);
  EXPECT_EQ(presentationsOf("SettingsViewController"), 0);
  EXPECT_FALSE(logged("Security type is setting"));
}

}  // namespace
