/*
 * Drives the shared progress HUD through its static calls and checks the panel, its content, the
 * auto-hide timing and the way it follows the keyboard. The tests build a fixture, issue a show or
 * dismiss, let the queued work run, and then read the HUD's views directly. Time moves only
 * through the harness clock, so delays and fades can be checked to a hundredth of a second. The
 * settle step between a call and its checks is needed because the calls queue their work on the
 * main thread.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ProgressHUD.h"

#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

/// A shown screen; every text measures 100 × 29.
struct HUDFixture {
  // As a member, the harness is fully built before the constructor body runs, so the measurer and
  // the screen are installed into a running environment.
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  HUDFixture() {
    // A fixed measurer makes the panel sizes below exact numbers instead of results that depend on
    // a font. Empty text measures zero, as a case with an empty status needs.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
      return r.text->length() > 0 ? CGSize{100, 29} : CGSize{0, 0};
    }));
    harness.show(UIViewController::make<UIViewController>());
  }
  std::shared_ptr<ProgressHUD> hud() { return ProgressHUD::shared(); }
  // Runs the queued work without moving the clock, which is why start times can later be compared
  // with a time taken before the call.
  void settle() { harness.driver().runUntilIdle(); }
  // The panel is checked as well as the alpha because the teardown drops it.
  bool shown() { return hud()->alpha() == 1 && hud()->toolbarHUD; }
};

TEST(ProgressHUDTest, ThePanelFitsTheStatusText) {
  struct Case {
    const char* name;
    std::optional<std::string> status;
    CGSize panel;
    bool labelHidden;
    CGPoint content;
  };
  // The text adds 60 points of width and its own height to the 120-point square: 100 + 60 = 160
  // and 120 + 29 = 149. The content stays centred across, at 160 / 2 = 80. Without text, the panel
  // keeps its base size.
  const Case cases[] = {
      {"no text", std::nullopt, {120, 120}, true, {60, 60}},
      {"an empty text", std::string(), {120, 120}, false, {60, 60}},
      {"a text of 100 × 29", std::string("Please wait"), {160, 149}, false, {80, 55}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HUDFixture f;
    ProgressHUD::show(c.status);
    f.settle();
    auto hud = f.hud();
    ASSERT_TRUE(hud->toolbarHUD);
    EXPECT_EQ(hud->toolbarHUD->bounds().size, c.panel);
    EXPECT_EQ(hud->labelStatus->isHidden(), c.labelHidden);
    // An empty status leaves the label visible but without text, whereas a missing status hides
    // it, so the two cases differ only in the hidden flag.
    EXPECT_EQ(hud->labelStatus->text(), c.status && !c.status->empty() ? c.status : std::nullopt);
    if (c.status && !c.status->empty()) {
      EXPECT_EQ(hud->labelStatus->frame(), (CGRect{30, 105, 100, 29}));
    }
    ASSERT_TRUE(hud->viewAnimation);
    EXPECT_EQ(hud->viewAnimation->center(), c.content);
    EXPECT_EQ(hud->viewBackground->superview(), f.harness.window()) << "the backdrop is in the first window";
    EXPECT_EQ(hud->toolbarHUD->center(),
              (CGPoint{f.harness.window()->bounds().midX(), f.harness.window()->bounds().midY()}));
  }
}

// The status of ten characters adds 0.3 s to the base of 1.25 s, giving 1.55 s. The clock stops
// 0.01 s before and 0.01 s after that moment to pin it from both sides.
TEST(ProgressHUDTest, OutcomesHideThemselvesAfterATimeThatGrowsWithTheText) {
  struct Case {
    std::optional<std::string> status;
    double seconds;
  };
  for (auto& c : {Case{std::nullopt, 1.25}, Case{std::string("10 letters"), 1.55}}) {
    SCOPED_TRACE(c.seconds);
    HUDFixture f;
    ProgressHUD::showSucceed(c.status);
    f.settle();
    f.harness.advance(c.seconds - 0.01);
    EXPECT_EQ(f.hud()->toolbarHUD->alpha(), 1) << "still shown";
    f.harness.advance(0.02);
    // The alpha read here is the model value, which takes its target as soon as the fade begins.
    // The view itself is still present until the fade completes.
    EXPECT_EQ(f.hud()->toolbarHUD->alpha(), 0) << "fading out";
    EXPECT_EQ(f.hud()->toolbarHUD->transform(), CGAffineTransform::makeScale(0.3, 0.3));
    f.harness.advance(0.15);
    EXPECT_FALSE(f.hud()->toolbarHUD) << "torn down";
    EXPECT_FALSE(f.hud()->viewBackground);
    EXPECT_FALSE(f.hud()->viewAnimatedIcon);
    EXPECT_EQ(f.hud()->alpha(), 0);
  }
}

TEST(ProgressHUDTest, ASecondShowRestartsOrCancelsTheAutoHide) {
  {
    HUDFixture f;
    ProgressHUD::showSucceed();
    f.settle();
    f.harness.advance(1);
    ProgressHUD::showFailed();
    f.settle();
    // The clock now stands at 2.2 s. The first show would have ended at 1.25 s, but the second
    // began at 1 s and runs until 2.25 s.
    f.harness.advance(1.2);
    EXPECT_TRUE(f.shown()) << "the second show's own 1.25 s";
    f.harness.advance(0.3);
    EXPECT_FALSE(f.shown());
  }
  {
    HUDFixture f;
    ProgressHUD::showSucceed();
    f.settle();
    f.harness.advance(1);
    ProgressHUD::show("Waiting");
    f.settle();
    // Ten seconds is far beyond the 1.25 s of the earlier outcome, so a timer left over from it
    // would have hidden the panel by now.
    f.harness.advance(10);
    EXPECT_TRUE(f.shown()) << "a waiting show stays";
    ProgressHUD::dismiss();
    f.settle();
    f.harness.advance(0.2);
    EXPECT_FALSE(f.shown());
  }
}

TEST(ProgressHUDTest, EntersAtItsScaleAndDismissingAHiddenDisplayDoesNothing) {
  HUDFixture f;
  // Dismissing first, before anything was shown, must not build the backdrop or change the alpha.
  ProgressHUD::dismiss();
  f.settle();
  EXPECT_FALSE(f.hud()->viewBackground);
  EXPECT_EQ(f.hud()->alpha(), 0);

  ProgressHUD::show();
  f.settle();
  EXPECT_EQ(f.hud()->alpha(), 1);
  EXPECT_EQ(f.hud()->toolbarHUD->alpha(), 1);
  // The resting scale is 1 / 1.4, not identity, so the panel's frame differs from its bounds. Size
  // checks therefore use the bounds.
  EXPECT_EQ(f.hud()->toolbarHUD->transform(), CGAffineTransform::makeScale(1 / 1.4, 1 / 1.4));
  EXPECT_EQ(f.hud()->viewAnimation->backgroundColor(), UIColor::red());
  EXPECT_EQ(f.hud()->viewBackground->backgroundColor(), UIColor::clear());
}

TEST(ProgressHUDTest, ThePanelStaysAboveTheKeyboard) {
  HUDFixture f;
  // A round window height keeps the sums simple: the middle is at 400, and a keyboard whose top is
  // at 500 leaves a free area with its middle at 250.
  f.harness.window()->setFrame({0, 0, 390, 800});
  ProgressHUD::show("Waiting");
  f.settle();
  auto& center = NotificationCenter::defaultCenter();
  center.post(
      UIKeyboardWillShowNotification, nullptr,
      {{UIKeyboardFrameEndUserInfoKey, CGRect{0, 500, 390, 300}}, {UIKeyboardAnimationDurationUserInfoKey, 0.25}});
  EXPECT_EQ(f.hud()->toolbarHUD->center(), (CGPoint{195, 250}));
  center.post(UIKeyboardWillHideNotification, nullptr, {{UIKeyboardFrameEndUserInfoKey, CGRect{0, 800, 390, 300}}});
  EXPECT_EQ(f.hud()->toolbarHUD->center(), (CGPoint{195, 400}));
  center.post(ProgressHUD::orientationDidChange, nullptr, {});
  EXPECT_EQ(f.hud()->toolbarHUD->center(), (CGPoint{195, 400})) << "no keyboard view of the platform";

  ProgressHUD::dismiss();
  // The fade must finish before the next notification, because the panel is only released at the
  // teardown.
  f.harness.advance(0.2);
  center.post(UIKeyboardWillShowNotification, nullptr, {{UIKeyboardFrameEndUserInfoKey, CGRect{0, 500, 390, 300}}});
  EXPECT_FALSE(f.hud()->toolbarHUD) << "the teardown stopped listening";
}

TEST(ProgressHUDTest, TheRingTruncatesItsPercentageAndAnimatesFromTheLastValue) {
  HUDFixture f;
  struct Step {
    CGFloat progress;
    const char* text;
    double from;
  };
  // Each step's start value is the progress of the step before. The text truncates: 0.999 gives
  // 99%, and 0.29 times 100 falls just below 29 in binary floating point, so it gives 28%. A value
  // that is not a number shows as 0%.
  const Step steps[] = {{0.5, "50%", 0},
                        {0.999, "99%", 0.5},
                        {1, "100%", 0.999},
                        {0.29, "28%", 1},
                        {std::numeric_limits<CGFloat>::quiet_NaN(), "0%", 0.29}};
  for (auto& s : steps) {
    SCOPED_TRACE(s.text);
    ProgressHUD::showProgress(s.progress);
    f.settle();
    auto ring = f.hud()->viewProgress;
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->labelPercentage->text(), s.text);
    auto animation = std::dynamic_pointer_cast<CABasicAnimation>(ring->layerProgress->animation("animation"));
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(asDouble(animation->fromValue()), s.from);
    EXPECT_EQ(animation->duration(), 0.2);
  }
  EXPECT_EQ(f.hud()->viewProgress->frame().size, (CGSize{70, 70}));
  EXPECT_EQ(f.hud()->viewProgress->superview(), f.hud()->toolbarHUD);
  EXPECT_EQ(f.hud()->labelStatus->isHidden(), true);
}

TEST(ProgressHUDTest, ASucceedIconOnTheFirstShowStartsAQuarterSecondLate) {
  HUDFixture f;
  // Taken before the show, since the clock does not move while the queue runs. The stroke times
  // can then be compared exactly.
  double now = CACurrentMediaTime();
  ProgressHUD::showSucceed("Done");
  f.settle();
  auto icon = f.hud()->viewAnimatedIcon;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->superview(), f.hud()->toolbarHUD);
  ASSERT_EQ(icon->layer()->sublayers().size(), 1u);
  auto stroke = icon->layer()->sublayers()[0]->animation("animation");
  ASSERT_TRUE(stroke);
  EXPECT_DOUBLE_EQ(stroke->beginTime(), now + 0.25);
  EXPECT_EQ(stroke->duration(), 0.25);

  // With the panel already up there is no wait for its entrance, so the first stroke begins at
  // once and the second follows 0.25 s later.
  ProgressHUD::showFailed("Failed");  // already shown
  f.settle();
  ASSERT_EQ(icon->layer()->sublayers().size(), 2u) << "the check is cleared first";
  EXPECT_DOUBLE_EQ(icon->layer()->sublayers()[0]->animation("animation")->beginTime(), now);
  EXPECT_DOUBLE_EQ(icon->layer()->sublayers()[1]->animation("animation")->beginTime(), now + 0.25);
  EXPECT_EQ(icon->layer()->sublayers()[1]->animation("animation")->duration(), 0.15);

  // The same panel is reused for a different kind of content, so the animated icon has to leave it
  // before the static image is put in.
  ProgressHUD::show("Icon", ProgressHUD::AlertIcon::heart);
  f.settle();
  EXPECT_FALSE(icon->superview()) << "one content at a time";
  ASSERT_TRUE(f.hud()->staticImageView);
  ASSERT_TRUE(f.hud()->staticImageView->image());
  EXPECT_EQ(f.hud()->staticImageView->image()->renderingMode(), UIImageRenderingMode::alwaysOriginal);
}

TEST(ProgressHUDTest, ShowsFromAnyThreadRunOnMainInCallOrder) {
  HUDFixture f;
  std::thread worker([] {
    ProgressHUD::show("first");
    ProgressHUD::showProgress("second", 0.5);
  });
  // Joining before settling guarantees that both calls are queued by the time the main thread runs
  // them.
  worker.join();
  f.settle();
  ASSERT_TRUE(f.shown());
  EXPECT_EQ(f.hud()->labelStatus->text(), "second");
  EXPECT_TRUE(f.hud()->viewProgress && f.hud()->viewProgress->superview());
  // The spinner view exists although it is detached, which shows that the first call did run and
  // that the second then replaced its content.
  EXPECT_FALSE(f.hud()->viewAnimation->superview());
}

}  // namespace
