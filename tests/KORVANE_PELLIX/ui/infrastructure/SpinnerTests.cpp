/*
 * Tests the full-window spinner overlay together with the shared handle that keeps its time
 * budget. A show puts one tagged overlay above the screen, a tick each second uses up the budget,
 * and a hide or the end of the budget removes it. The budget outlives a single spinner and even
 * the process, so the order of shows, waits and restarts decides how long the next one lasts. Work
 * is queued, so the driver has to run before the overlays are counted.
 */
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/IndicatorView.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIImageView.h"

#include <gtest/gtest.h>

namespace {

/// The spinner overlays anywhere in the window.
size_t overlays(UITestDriver& driver) {
  // Hidden and covered views are included, so an overlay left in the tree by mistake is still
  // counted even when it cannot be seen.
  UITestDriver::Query query;
  query.tag = kSpinnerOverlayTag;
  query.visibleOnly = false;
  query.includeCovered = true;
  return driver.findAll(query).size();
}

/// A host whose button starts the spinner, as a screen does before a request.
std::shared_ptr<SendScreen> showSpinnerHost(AppHarness& harness) {
  auto host = showHost(harness);
  host->button->addAction(
      [weak = weakSelf(host.get())](UIControl&) {
        if (auto screen = weak.lock()) showSpinner(*screen);
      },
      UIControlEventTouchUpInside);
  return host;
}

TEST(SpinnerTest, TheOverlayTakesEveryTouchAndGoesByItselfAtTheHundredAndTwentyFirstTick) {
  AppHarness harness(offlineHarness());
  auto host = showSpinnerHost(harness);
  auto& driver = harness.driver();
  ASSERT_TRUE(driver.tap(host->button));
  EXPECT_EQ(host->taps, 1);
  auto overlay = std::dynamic_pointer_cast<IndicatorView>(driver.find({.tag = kSpinnerOverlayTag}));
  ASSERT_TRUE(overlay) << driver.dumpViews();
  EXPECT_EQ(overlay->frame(), (CGRect{0, 0, 390, 844}));
  // The 40-point image is centred in the window: (390 - 40) / 2 = 175 and (844 - 40) / 2 = 402.
  EXPECT_EQ(overlay->imgLoading->frame(), (CGRect{175, 402, 40, 40}));
  auto rotation =
      std::dynamic_pointer_cast<CABasicAnimation>(overlay->imgLoading->layer()->animation("SpinnerRotation"));
  ASSERT_TRUE(rotation);
  EXPECT_EQ(rotation->keyPath(), "transform.rotation");
  // One full turn in radians, rounded to single precision. The expected value is widened from a
  // float in the same way, or the exact comparison would fail.
  EXPECT_EQ(asDouble(rotation->toValue()), double(6.2831855f));
  EXPECT_FALSE(driver.tap(host->button)) << "the overlay lies over the button";
  EXPECT_EQ(host->taps, 1);
  // Called directly because the covered button can no longer start it. The second request must not
  // stack another overlay.
  showSpinner(*host);
  driver.runUntilIdle();
  EXPECT_EQ(overlays(driver), 1u) << "one spinner at a time";

  // The overlay is still there after 120 ticks and goes at the next one, so the lifetime is the
  // budget plus one tick.
  driver.advance(120);
  EXPECT_EQ(overlays(driver), 1u);
  driver.advance(1);
  EXPECT_EQ(overlays(driver), 0u);
  EXPECT_FALSE(driver.findText(localizedText("result.interet.not.available"))) << "no message at a time-out";
  // The removal does not restart the handle: the next spinner shows at once.
  EXPECT_FALSE(SpinnerHandle::shared()->isAnimating);
  ASSERT_TRUE(driver.tap(host->button));
  EXPECT_EQ(overlays(driver), 1u);
}

TEST(SpinnerTest, OfflineItShowsTheNoInternetToastAndStoresNothing) {
  DeviceFacts device = AppHarness::defaultDevice();
  device.networkReachable = false;
  AppHarness harness(offlineHarness(device));
  auto host = showSpinnerHost(harness);
  ASSERT_TRUE(harness.driver().tap(host->button));
  EXPECT_EQ(overlays(harness.driver()), 0u);
  // The toast starts transparent, and the text search finds visible views only, unless told
  // otherwise.
  harness.driver().advance(HRToastConfig{}.HRToastFadeDuration);  // the toast has faded in
  EXPECT_TRUE(harness.driver().findText(localizedText("result.interet.not.available")));
  EXPECT_FALSE(UserDefaults::standard().object("SpinnerTimeoutCounter"));
}

// The spinner shows for 5 s and stays hidden for 15 s, and both count: 120 - 20 = 100 remain.
// Running the same steps with a restart shows that the remainder comes from stored state, not from
// memory.
TEST(SpinnerTest, ASpinnerSoonAfterAnotherGetsOnlyTheRestOfTheBudgetAlsoAfterARestart) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "across a restart" : "in one process");
    AppHarness harness(offlineHarness());
    auto host = showHost(harness);
    showSpinner(*host);
    harness.advance(5);
    hideSpinner(*host);
    harness.advance(15);
    EXPECT_EQ(overlays(harness.driver()), 0u);
    if (restart) harness.restartProcess();
    // A new host is needed after a restart, and the case without one uses the same path so that
    // the two differ only in the restart.
    auto second = showHost(harness);
    showSpinner(*second);
    harness.driver().runUntilIdle();
    EXPECT_EQ(SpinnerHandle::shared()->remainingTimeout(), 100);
    harness.advance(100);
    EXPECT_EQ(overlays(harness.driver()), 1u);
    harness.advance(1);
    EXPECT_EQ(overlays(harness.driver()), 0u) << "at its 101st tick";
  }
}

TEST(SpinnerTest, HidingFromAPresentedScreenFreesTheScreenBelow) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto& driver = harness.driver();
  showSpinner(*host);
  driver.runUntilIdle();
  auto presented = UIViewController::make<SendScreen>();
  // This style leaves the presenting screen's view in the window, so its overlay is still in place
  // beneath the new screen.
  presented->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  host->present(presented, /*animated=*/false);
  driver.runUntilIdle();
  hideSpinner(*presented);
  driver.runUntilIdle();
  // The overlay belonged to the host although the hide was asked of the presented screen. If it
  // stayed, the host would be blocked once it is visible again.
  EXPECT_FALSE(host->view()->viewWithTag(kSpinnerOverlayTag));
  presented->dismiss(/*animated=*/false);
  driver.runUntilIdle();
  EXPECT_TRUE(driver.tap(host->button));
  EXPECT_EQ(host->taps, 1);
  // A second hide, with no spinner left, must leave the handle idle.
  hideSpinner(*host);
  driver.runUntilIdle();
  EXPECT_FALSE(SpinnerHandle::shared()->isAnimating);
}

}  // namespace
