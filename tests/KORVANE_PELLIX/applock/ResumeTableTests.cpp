/*
 * Checks how a parked operation resumes when its lock screen is done: resumeParkedOperation finds
 * the row for a key, closes the lock and runs the row on the screen beneath if its class fits.
 * Each test shows a root screen, puts a lock over it and resumes with a key. It reads the window's
 * push before the queue drains and the controllers afterwards. One test brings its own table,
 * while the others use the default one, with the home key and with keys that have no row.
 */
#include "KORVANE_PELLIX/applock/ResumeTable.h"

#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

namespace {

/// The screen an operation of the test's own table runs on, and a subclass of it.
class OperationScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
};
class SpecialOperationScreen : public OperationScreen {
 public:
  using OperationScreen::OperationScreen;
};
class OtherScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
};

class ResumeTableTest : public ::testing::Test {
 protected:
  // A home screen that appears takes up the session, so the device has one.
  void SetUp() override { ASSERT_TRUE(harness.seedActivatedDevice()); }

  /// `below` as the window's root with a lock screen over it.
  std::shared_ptr<UIViewController> lockOver(std::shared_ptr<UIViewController> below) {
    harness.show(below);
    auto lock = UIViewController::make<UIViewController>();
    presentOverFullScreen(*below, lock);
    harness.driver().runUntilIdle();
    // Clears whatever showing the two screens left on the layer, so windowPush sees only what the
    // resume adds.
    harness.window()->layer()->removeAllAnimations();
    return lock;
  }

  // No value means that no push was put on the window, which is the expected result for a row that
  // does not ask for one.
  std::optional<CATransitionSubtype> windowPush() {
    auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
    if (!push) return std::nullopt;
    return push->subtype();
  }

  AppHarness harness;
};

TEST_F(ResumeTableTest, ARowRunsOnItsOwnScreenOnceTheLockHasGoneWithTheBackPushItAsks) {
  struct Ran {
    std::shared_ptr<UIViewController> screen;
    // Taken inside the operation, since only at that moment can it be seen whether the lock had
    // already closed.
    bool lockGone = false;
  };
  // Shared by the rows' closure and the loop. An empty value means that no operation ran, so it is
  // reset before each resume.
  auto ran = std::make_shared<std::optional<Ran>>();
  auto record = [ran](OperationScreen& screen) {
    *ran = Ran{std::static_pointer_cast<UIViewController>(screen.shared_from_this()),
               screen.presentedViewController() == nullptr};
  };
  const std::vector<ResumeRow> table = {resumeOn<OperationScreen>("back_row", /*back=*/true, record),
                                        resumeOn<OperationScreen>("stay_row", /*back=*/false, record)};
  struct Case {
    const char* key;
    std::function<std::shared_ptr<UIViewController>()> below;
    bool runs;
    std::optional<CATransitionSubtype> push;
  };
  // The push follows the row and the run follows the screen: "back_row" over OtherScreen still
  // pushes from the left but runs nothing. A subclass of the row's screen counts as a match.
  const Case cases[] = {
      {"back_row", [] { return UIViewController::make<OperationScreen>(); }, true, CATransitionSubtype::fromLeft},
      {"back_row", [] { return UIViewController::make<SpecialOperationScreen>(); }, true,
       CATransitionSubtype::fromLeft},
      {"back_row", [] { return UIViewController::make<OtherScreen>(); }, false, CATransitionSubtype::fromLeft},
      {"stay_row", [] { return UIViewController::make<OperationScreen>(); }, true, std::nullopt},
      {"stay_row", [] { return UIViewController::make<OtherScreen>(); }, false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto below = c.below();
    SCOPED_TRACE(std::string(c.key) + " over " + below->className());
    auto lock = lockOver(below);
    ran->reset();
    resumeParkedOperation(*lock, c.key, table);
    // The push is already on the window when the call returns, before any queued work has run.
    EXPECT_EQ(windowPush(), c.push);
    harness.driver().runUntilIdle();
    EXPECT_EQ(below->presentedViewController(), nullptr) << "the lock screen closes in every case";
    ASSERT_EQ(ran->has_value(), c.runs);
    if (c.runs) {
      EXPECT_EQ((*ran)->screen, below);
      EXPECT_TRUE((*ran)->lockGone);
    }
  }
}

TEST_F(ResumeTableTest, GoHomeClosesTheLockAndRefreshesTheHomeScreenOnTop) {
  auto home = UIViewController::make<HomeController>();
  auto lock = lockOver(home);
  // The home screen's first load has to be under way before the resume, so that the second
  // /requests/list request below marks the refresh.
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/messages/list").size() == 1; }));
  resumeParkedOperation(*lock, "go_home");
  EXPECT_EQ(windowPush(), CATransitionSubtype::fromLeft);
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/requests/list").size() == 2; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(harness.driver().topViewController(), home);
}

TEST_F(ResumeTableTest, AKeyNotInTheTableLandsOnANewHomeScreenOverTheLock) {
  // "GO_HOME" differs from the working "go_home" only in case, so it shows that keys are matched
  // exactly.
  for (const char* key : {"pushNotification", "owner_change_pass", "credentials_upgrade_init",
                          "Home_GenerateAcccessToken", "GO_HOME", ""}) {
    SCOPED_TRACE(key);
    auto below = UIViewController::make<OtherScreen>();
    auto lock = lockOver(below);
    resumeParkedOperation(*lock, key);
    // An unknown key moves forward, from the right, to a new home screen. The "go_home" row moves
    // back, from the left, to the one already there.
    EXPECT_EQ(windowPush(), CATransitionSubtype::fromRight);
    harness.driver().runUntilIdle();
    EXPECT_EQ(below->presentedViewController(), lock) << "the lock screen stays beneath";
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeController>(lock->presentedViewController()));
  }
  EXPECT_TRUE(harness.service().requests("/requests/info").empty()) << "the pushed request is not fetched again";
}

}  // namespace
