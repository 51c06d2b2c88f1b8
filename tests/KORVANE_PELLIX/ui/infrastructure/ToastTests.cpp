/*
 * Tests toasts and activity toasts: replacement, timing, position, size and text. A toast fades
 * in, starts a timer when the fade ends, and fades out when the timer fires or the toast is
 * tapped. The host view remembers its current toast, and a newer one sends the older one away.
 * Activity toasts work the other way round, since the box already showing wins and later requests
 * are dropped. The default fades take 0.2 s, and the tests step the clock just short of and just
 * past such limits.
 */
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"

#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/Timer.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

namespace {

/// The toast view whose message is `text`, while it is in the tree.
std::shared_ptr<UIView> toastShowing(UITestDriver& driver, const std::string& text) {
  UITestDriver::Query query;
  query.text = text;
  // Toasts are also looked up right after creation, when they are still transparent, so visibility
  // must not filter the search.
  query.visibleOnly = false;
  auto label = driver.find(query);
  if (!label) return nullptr;
  // The label sits in the column, the column in the row, the row in the toast.
  auto toast = label->superview();
  // Climbs from the column to the row and then to the toast. The null check in the condition ends
  // the climb early if the label is detached.
  for (int up = 0; toast && up < 2; ++up) toast = toast->superview();
  return toast;
}

// The first toast's own timer would have ended at 0.2 + 3 = 3.2 s. The second is still visible at
// 4.18 s, so that timer did not end its successor.
TEST(ToastTest, ANewerToastReplacesTheCurrentOneAndOnlyItsOwnTimerEndsIt) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto& driver = harness.driver();
  makeToast(*host->view(), "first", HRToastConfig{});
  driver.advance(1);
  auto first = toastShowing(driver, "first");
  ASSERT_TRUE(first);
  EXPECT_TRUE(UITestDriver::isVisible(*first));

  makeToast(*host->view(), "second", HRToastConfig{});
  driver.runUntilIdle();
  auto second = toastShowing(driver, "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(currentToast(*host->view()), second);
  driver.advance(0.19);
  EXPECT_TRUE(first->superview()) << "the first fades for 0.2 s";
  driver.advance(0.02);
  EXPECT_FALSE(first->superview());

  // The second's fade-in ended at 1.2 s: it stays until 4.2 s, then fades out for 0.2 s.
  driver.advance(2.97);  // 4.18 s
  EXPECT_TRUE(UITestDriver::isVisible(*second));
  driver.advance(0.04);  // 4.22 s
  // The alpha reaches its target value when the fade begins, while the view stays in the tree
  // until the fade is over at 4.4 s.
  EXPECT_EQ(second->alpha(), 0);
  EXPECT_TRUE(second->superview());
  driver.advance(0.2);
  EXPECT_FALSE(second->superview());
  EXPECT_EQ(currentToast(*host->view()), second) << "the host keeps its last toast";
}

TEST(ToastTest, ATapEndsAToastAndItsTimerNeverFires) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto& driver = harness.driver();
  makeToast(*host->view(), "tap me", HRToastConfig{});
  driver.advance(0.5);
  auto toast = toastShowing(driver, "tap me");
  ASSERT_TRUE(toast);
  auto timer = toastTimer(*toast);
  ASSERT_TRUE(timer && timer->isValid()) << "running since the fade-in ended";
  ASSERT_TRUE(driver.tapText("tap me")) << driver.dumpViews();
  // Stopping the timer at the tap keeps it from ending the toast a second time later on.
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(toast->alpha(), 0);
  driver.advance(0.21);
  EXPECT_FALSE(toast->superview());
  // This brings the clock to 0.5 + 0.21 + 2.6 = 3.31 s, past the 3.2 s at which the untouched
  // timer would have fired.
  driver.advance(2.6);
  EXPECT_EQ(timer->tickCount(), 0);
  EXPECT_EQ(host->taps, 0) << "the tap went to the toast";
}

TEST(ToastTest, PositionsByNameInAnyCaseOrByNumberAndTheWidthIsFourFifthsOfTheHost) {
  struct Case {
    HRToastPositionValue position;
    double expectedMidY;  // the host is 844 points tall
  };
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  const CGFloat hostHeight = host->view()->bounds().size.height;
  ASSERT_EQ(hostHeight, 844);
  // The values -1 and -2 are markers for the top and bottom cases, whose middle depends on the
  // measured height, so an edge is checked instead. An unknown name and a point both fall back to
  // the centre, 844 / 2 = 422, and a plain number is the middle's height.
  for (const auto& [position, expectedMidY] :
       {Case{std::string("TOP"), -1}, Case{std::string("Bottom"), -2}, Case{std::string("somewhere"), 422},
        Case{CGFloat(200), 200}, Case{CGPoint{10, 10}, 422}}) {
    makeToast(*host->view(), "where", 3, position, HRToastConfig{});
    harness.driver().runUntilIdle();
    auto toast = currentToast(*host->view());
    ASSERT_TRUE(toast);
    const CGRect frame = toast->frame();
    // Four fifths of the 390-point host is 312, which leaves (390 - 312) / 2 = 39 points on each
    // side.
    EXPECT_NEAR(frame.origin.x, 39, 0.01);
    EXPECT_NEAR(frame.size.width, 312, 0.01);
    EXPECT_GT(frame.size.height, 16);
    // The markers must be tested before the plain comparison, which would otherwise take them for
    // real coordinates. Both named positions keep 70 points from their edge.
    if (expectedMidY == -1)
      EXPECT_NEAR(frame.origin.y, 70, 0.01) << "top";
    else if (expectedMidY == -2)
      EXPECT_NEAR(frame.origin.y + frame.size.height, hostHeight - 70, 0.01) << "bottom";
    else
      EXPECT_NEAR(frame.origin.y + frame.size.height / 2, expectedMidY, 0.01);
    // A toast lives 0.2 + 3 + 0.2 = 3.4 s, so four seconds clear it before the next case.
    harness.driver().advance(4);
  }
}

TEST(ToastTest, ALongMessageWrapsWithoutLimitAndTheToastGrowsToFit) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  makeToast(*host->view(), "short", HRToastConfig{});
  harness.driver().runUntilIdle();
  // The height of a one-line toast serves as the unit, so the growth check below does not depend
  // on font metrics.
  const CGFloat oneLine = currentToast(*host->view())->frame().size.height;
  std::string longText;
  for (int i = 0; i < 12; ++i) longText += "The service could not be reached this time. ";
  makeToast(*host->view(), longText, HRToastConfig{});
  harness.driver().advance(HRToastConfig{}.HRToastFadeDuration);  // faded in
  auto toast = currentToast(*host->view());
  // Only the height grows. The width stays at four fifths of the host, so the text has to wrap.
  EXPECT_GT(toast->frame().size.height, 4 * oneLine);
  EXPECT_NEAR(toast->frame().size.width, 312, 0.01);
  auto label = std::dynamic_pointer_cast<UILabelPadding_Center>(harness.driver().findText(longText));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->numberOfLines(), 0);
  // Measured in the message font, drawn in the label's own.
  EXPECT_EQ(label->font().fontName(), "Roboto-Medium");
  EXPECT_EQ(label->font().pointSize(), 14);
}

TEST(ToastTest, ActivityToastsSizeTheirTextByLengthAndAHostShowsOneAtATime) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto& view = *host->view();
  struct Case {
    std::string text;
    CGFloat fontSize;
  };
  // The limit lies between ten and eleven characters: ten still use the 16-point font, eleven drop
  // to 13.
  for (const auto& [text, fontSize] : {Case{"0123456789", 16}, Case{"0123456789A", 13}}) {
    makeToastActivity(view, UIColor::white(), text, HRToastConfig{});
    auto box = toastActivityView(view);
    ASSERT_TRUE(box);
    // While a box is showing, a further request changes neither the box nor its text.
    makeToastActivity(view, UIColor::white(), "ignored", HRToastConfig{});
    EXPECT_EQ(toastActivityView(view), box);
    harness.driver().advance(HRToastConfig{}.HRToastFadeDuration);  // faded in
    EXPECT_FALSE(harness.driver().findText("ignored"));
    auto label = std::dynamic_pointer_cast<UILabel>(harness.driver().findText(text));
    ASSERT_TRUE(label) << text;
    EXPECT_EQ(label->font().pointSize(), fontSize) << text;
    EXPECT_EQ(box->center(), (CGPoint{195, 422})) << "the default activity position is the centre";
    hideToastActivity(view, HRToastConfig{});
    // The 0.2 s fade-out must be over before the next round, or the new request would be dropped
    // in favour of the old box.
    harness.driver().advance(0.21);
    EXPECT_FALSE(box->superview());
    EXPECT_FALSE(toastActivityView(view));
  }
  // A name that names no position puts it where `HRToastPosition` does: at the bottom.
  makeToastActivity(view, UIColor::white(), std::string("nowhere"), "", HRToastConfig{});
  EXPECT_EQ(toastActivityView(view)->center(), (CGPoint{195, 844 - 50}));
  HRToastConfig unnamed;
  unnamed.HRToastPosition = "sideways";
  hideToastActivity(view, unnamed);
  // The previous box has to be gone first, because a host keeps the one it already has. Otherwise
  // the check below would read the old position.
  harness.driver().advance(0.21);
  makeToastActivity(view, UIColor::white(), std::string("nowhere"), "", unnamed);
  // Neither the requested name nor the configured one is known here, so the last fallback applies:
  // a centre 50 points above the host's lower edge, at 794.
  EXPECT_EQ(toastActivityView(view)->center(), (CGPoint{195, 844 - 50})) << "and when that names none, the bottom";
}

}  // namespace
