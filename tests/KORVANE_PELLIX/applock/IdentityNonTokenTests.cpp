/*
 * Runs the face sign-off screen from its presentation to the operation that follows it. The
 * fixture puts the screen up with a purpose key, waits for the face check on top, and plays a
 * successful check by closing it and calling runSignedOffOperation. The key and the presenter then
 * decide the outcome: "setting" opens the settings, "inbox" opens the inbox over a HomeController
 * and merely closes over another screen, and an unknown key leaves the screen where it is.
 * Presentations are queued, so the harness is run until idle between the steps.
 */
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

#include <gtest/gtest.h>

namespace {

class IdentityNonTokenTest : public ::testing::Test {
 protected:
  /// The face sign-off as the home screen and the menu put it up, with its face check shown.
  std::shared_ptr<IdentityNonToken> presentFaceSignOff(UIViewController& presenter, const std::string& key) {
    presentIdentityLock(presenter, key, /*withToken=*/false);
    harness.driver().runUntilIdle();
    // A screen of another class gives null here. EXPECT records that but does not stop the test,
    // so callers assert the returned pointer before they use it.
    auto screen = std::dynamic_pointer_cast<IdentityNonToken>(presenter.presentedViewController());
    EXPECT_TRUE(screen);
    if (screen) {
      EXPECT_TRUE(faceCheckShows(*screen));
    }
    return screen;
  }

  /// The face screen is up over `screen`, its presentation over.
  bool faceCheckShows(IdentityNonToken& screen) {
    // Reports a timeout as false, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    if (!harness.runUntil([&] { return screen.presentedViewController() != nullptr; })) return false;
    harness.driver().runUntilIdle();
    return std::dynamic_pointer_cast<VEXAFaceMatchController>(screen.presentedViewController()) != nullptr;
  }

  /// What the face screen does after a successful check: it closes, then hands the result back.
  void handBack(IdentityNonToken& screen) {
    // The dismissal has to finish before the hand-back, since the operation may present a new
    // screen from the one underneath. With no face check up, this step is skipped and the
    // hand-back still runs.
    if (auto face = screen.presentedViewController()) face->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
    screen.runSignedOffOperation();
    harness.driver().runUntilIdle();
  }

  // Keep this order: members are initialised as declared, and host is built from harness.
  // Destruction runs in reverse, so this reference to the host goes first.
  AppHarness harness{offlineHarness()};
  std::shared_ptr<SendScreen> host = showHost(harness);
};

TEST_F(IdentityNonTokenTest, TheSettingsFollowASuccessfulFaceCheckFromTheRight) {
  auto screen = presentFaceSignOff(*host, "setting");
  ASSERT_TRUE(screen);
  // The flag is up while the sign-off shows and is expected down again once the settings have
  // taken its place.
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow.load());
  EXPECT_EQ(std::dynamic_pointer_cast<VEXAFaceMatchController>(screen->presentedViewController())->isGenerateToken,
            false);
  EXPECT_EQ(screen->navItem.lock()->title(), localizedText("text.authentication.navigation.bar.title"));
  EXPECT_EQ(screen->touch_text.lock()->text(), localizedText("text.authentication.center.title"));

  handBack(*screen);
  // The settings are looked for on the host, not on the sign-off, which proves that the sign-off
  // has given way instead of staying underneath.
  auto settings = std::dynamic_pointer_cast<SettingsViewController>(host->presentedViewController());
  ASSERT_TRUE(settings) << harness.driver().dumpControllers();
  EXPECT_EQ(settings->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromRight);
  EXPECT_FALSE(SecurityToken::shared()->isSecurityWillShow.load());

  screen->runSignedOffOperation();  // a second hand-back
  harness.driver().runUntilIdle();
  // The first hand-back uses the operation up, so the count stays at 1.
  EXPECT_EQ(presentationsOf("SettingsViewController"), 1);
}

TEST_F(IdentityNonTokenTest, TheInboxOfTheHomeScreenFollowsASuccessfulFaceCheckFromTheLeft) {
  // Over any other screen the face sign-off only closes.
  auto elsewhere = presentFaceSignOff(*host, "inbox");
  ASSERT_TRUE(elsewhere);
  handBack(*elsewhere);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);

  // Same key and same steps as above; the presenter's class is what makes the inbox open this
  // time.
  auto home = UIViewController::make<HomeController>();
  harness.show(home);
  harness.driver().runUntilIdle();
  auto screen = presentFaceSignOff(*home, "inbox");
  ASSERT_TRUE(screen);
  handBack(*screen);
  EXPECT_TRUE(std::dynamic_pointer_cast<InboxController>(home->presentedViewController()))
      << harness.driver().dumpControllers();
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
  // The count covers the whole test, so it also shows that the first sign-off opened no inbox.
  EXPECT_EQ(presentationsOf("InboxController"), 1);
}

TEST_F(IdentityNonTokenTest, BackBeforeTheHandBackAndAnUnknownPurposeRunNothing) {
  auto left = presentFaceSignOff(*host, "setting");
  ASSERT_TRUE(left);
  left->presentedViewController()->dismiss(/*animated=*/false);  // the owner gave the face check up
  harness.driver().runUntilIdle();
  tapBack(harness, *left);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
  // The local pointer keeps the closed screen alive, which is what makes a late call possible.
  // Going back has dropped the operation, so nothing is presented.
  left->runSignedOffOperation();  // a hand-back that comes too late
  harness.driver().runUntilIdle();
  EXPECT_EQ(presentationsOf("SettingsViewController"), 0);

  auto unknown = presentFaceSignOff(*host, "change_pin");
  ASSERT_TRUE(unknown);
  handBack(*unknown);
  EXPECT_EQ(host->presentedViewController(), unknown) << "stays";

  // Retry starts a new face check.
  const auto checks = VerikoBackend::shared()->calls().size();
  ASSERT_TRUE(harness.driver().tap(unknown->btn_retry.lock()));
  EXPECT_TRUE(faceCheckShows(*unknown));
  EXPECT_GT(VerikoBackend::shared()->calls().size(), checks);
}

}  // namespace
