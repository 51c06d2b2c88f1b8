/*
 * Checks waiting animations, result marks, the checkmark view and the progress bar by inspecting
 * the layers and animations they leave behind, without rendering pixels. A table drives the
 * geometry test: a row is drawn once through the shared display and once through the catalogue,
 * and both results are held against the same numbers. The later tests open single animation
 * groups, compare begin times with the clock, or step the harness clock to see what follows. The
 * clock has to stand still between reading the time and drawing, because begin times are compared
 * almost exactly.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/ProgressHUD.h"
#include "KORVANE_PELLIX/ui/styled/Checkmark.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/LoadingAnimations.h"
#include "platform/foundation/Clock.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/NSCoder.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Compares the four components separately, within a thousandth of a point, so values that come
// from thirds or cosines need not match to the last bit. The text in `what` tells the failing
// rectangle apart when the call sits in a loop.
void expectRect(const CGRect& shown, const CGRect& expected, const std::string& what) {
  EXPECT_NEAR(shown.origin.x, expected.origin.x, 1e-3) << what;
  EXPECT_NEAR(shown.origin.y, expected.origin.y, 1e-3) << what;
  EXPECT_NEAR(shown.size.width, expected.size.width, 1e-3) << what;
  EXPECT_NEAR(shown.size.height, expected.size.height, 1e-3) << what;
}

const CGColor primaryBlue{66 / 255.0, 193 / 255.0, 247 / 255.0, 1};
const CGColor arcBlue{61 / 255.0, 172 / 255.0, 247 / 255.0, 1};

// Each waiting animation drawn by the heads-up display and by the catalogue into a 60 × 60 view:
// the same geometry, the catalogue's own colour.
struct Drawing {
  // More than a label: the test matches "lineSpinFade" and "circleStrokeSpin" by this text to
  // choose their special checks, so renaming a row here means changing those comparisons too.
  const char* name;
  // The display draws through a member function and needs the shared instance; the catalogue's
  // functions are called without an object.
  void (ProgressHUD::*hud)(UIView&);
  void (*catalogue)(UIView&);
  // Counts direct sublayers of the view's layer; nested ones, such as the bars inside the cells,
  // are left out.
  size_t layers;
  // Frames of the first layers; for `lineSpinFade` the cells, then the bar in the first cell.
  std::vector<CGRect> frames;
  // When not empty it needs one entry for each layer, because the test indexes it with the layer
  // number.
  std::vector<double> beginOffsets;  // from now; empty: no offset of its own
  float repeatCount;
};

const std::vector<Drawing>& drawings() {
  // For a side of 60, d is 13.714, R is 23.143 and bar is 6.667. Five bars and four gaps of the
  // same width fill the side: 9 × 6.667 = 60. On the ring, the first dot lies at (46.286, 23.143)
  // and the second, 45 degrees further, has both coordinates at 23.143 × 1.7071 = 39.507.
  const CGFloat d = 48.0 / 3.5, R = (60 - d) / 2, bar = 60.0 / 9;
  const float forever = CAHugeRepeatCount;
  // Built on the first call and kept, so the returned reference stays valid for the caller's loop.
  static const std::vector<Drawing> cases = {
      {"horizontalCirclesPulse",
       &ProgressHUD::drawHorizontalCirclesPulse,
       &TarnwellProgress::addPulsingDots,
       3,
       {{0, 21, 18, 18}, {21, 21, 18, 18}, {42, 21, 18, 18}},
       {-0.36, -0.24, -0.12},
       forever},
      {"lineScaling",
       &ProgressHUD::drawLineScaling,
       &TarnwellProgress::addScalingBars,
       5,
       {{0, 0, bar, 60}, {2 * bar, 0, bar, 60}, {4 * bar, 0, bar, 60}, {6 * bar, 0, bar, 60}, {8 * bar, 0, bar, 60}},
       {-0.5, -0.4, -0.3, -0.2, -0.1},
       forever},
      {"singleCirclePulse",
       &ProgressHUD::drawSingleCirclePulse,
       &TarnwellProgress::addPulse,
       1,
       {{0, 0, 60, 60}},
       {},
       forever},
      {"multipleCirclePulse",
       &ProgressHUD::drawMultipleCirclePulse,
       &TarnwellProgress::addRipple,
       3,
       {{0, 0, 60, 60}},
       {0, 0.3, 0.6},
       forever},
      {"singleCircleScaleRipple",
       &ProgressHUD::drawSingleCircleScaleRipple,
       &TarnwellProgress::addRingPulse,
       1,
       {{0, 0, 60, 60}},
       {},
       forever},
      {"multipleCircleScaleRipple",
       &ProgressHUD::drawMultipleCircleScaleRipple,
       &TarnwellProgress::addMultipleRingPulse,
       3,
       {{0, 0, 60, 60}},
       {0, 0.2, 0.4},
       forever},
      {"circleSpinFade",
       &ProgressHUD::drawCircleSpinFade,
       &TarnwellProgress::addDotCircle,
       8,
       {{2 * R, R, d, d}, {R * (std::cos(std::numbers::pi / 4) + 1), R * (std::sin(std::numbers::pi / 4) + 1), d, d}},
       {-0.84, -0.72, -0.6, -0.48, -0.36, -0.24, -0.12, 0},
       forever},
      {"lineSpinFade",
       &ProgressHUD::drawLineSpinFade,
       &TarnwellProgress::addBarSpinner,
       8,
       {{42, 21, 18, 18}, {4.2, 0, 9.6, 18}},
       {-0.96, -0.84, -0.72, -0.6, -0.48, -0.36, -0.24, -0.12},
       forever},
      {"circleRotateChase",
       &ProgressHUD::drawCircleRotateChase,
       &TarnwellProgress::addOrbitingDots,
       5,
       {{0, 0, d, d}},
       {},
       forever},
      {"circleStrokeSpin",
       &ProgressHUD::drawCircleStrokeSpin,
       &TarnwellProgress::addArcSpinner,
       1,
       {{0, 0, 60, 60}},
       {},
       std::numeric_limits<float>::infinity()},
  };
  return cases;
}

TEST(LoadingAnimationsTest, TheDisplayAndTheCatalogueDrawTheSameGeometry) {
  HostedHarness h;
  // Green differs from both catalogue blues, so a drawing that took its colour from the wrong
  // source fails the colour check.
  ProgressHUD::setColorAnimation(UIColor::green());
  for (auto& c : drawings()) {
    for (bool fromCatalogue : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromCatalogue ? " (catalogue)" : " (display)"));
      // A fresh view for each drawing keeps the sublayer count and indexes free of what the
      // previous one added.
      auto view = UIView::make(CGRect{0, 0, 60, 60});
      h.screen->view()->addSubview(view);
      // Read before drawing: the offsets below are begin time minus this value, with a tolerance
      // of a billionth of a second.
      double now = CACurrentMediaTime();
      if (fromCatalogue)
        c.catalogue(*view);
      else
        (ProgressHUD::shared().get()->*c.hud)(*view);
      auto& layers = view->layer()->sublayers();
      // Fatal on a mismatch, since the loops below index the layers without a further bounds
      // check.
      ASSERT_EQ(layers.size(), c.layers);
      bool cells = std::string(c.name) == "lineSpinFade";
      // Runs over the listed frames, which may be fewer than the layers: the ripples list one
      // frame for three layers.
      for (size_t i = 0; i < c.frames.size(); ++i) {
        // For the cells, index 1 means the bar nested in the first cell, not the second cell. Its
        // frame is in the cell's coordinates: 4.2 + 9.6 + 4.2 = 18 centres it across.
        auto& layer = cells && i == 1 ? layers[0]->sublayers().at(0) : layers[i];
        expectRect(layer->frame(), c.frames[i], "layer " + std::to_string(i));
      }
      for (size_t i = 0; i < layers.size(); ++i) {
        auto animation = layers[i]->animation("animation");
        ASSERT_TRUE(animation) << i;
        EXPECT_EQ(animation->repeatCount(), c.repeatCount);
        EXPECT_FALSE(animation->isRemovedOnCompletion());
        if (!c.beginOffsets.empty()) {
          EXPECT_NEAR(animation->beginTime() - now, c.beginOffsets[i], 1e-9) << i;
        }
      }
      // A cell is just the holder; the painted shape is its first sublayer.
      auto shape = std::dynamic_pointer_cast<CAShapeLayer>(cells ? layers[0]->sublayers()[0] : layers[0]);
      ASSERT_TRUE(shape);
      // Solid shapes carry a fill colour. Outlined ones have none, so the stroke colour is what
      // shows.
      auto painted = shape->fillColor() ? shape->fillColor() : shape->strokeColor();
      if (std::string(c.name) == "circleStrokeSpin")
        EXPECT_EQ(painted, fromCatalogue ? arcBlue : UIColor::green().cgColor());
      else
        EXPECT_EQ(painted, fromCatalogue ? primaryBlue : UIColor::green().cgColor());
    }
  }
}

TEST(LoadingAnimationsTest, TheChaseOrbitAndTheSpinningArcFollowTheView) {
  HostedHarness h;
  auto view = UIView::make(CGRect{0, 0, 60, 60});
  TarnwellProgress::addOrbitingDots(*view);
  // Index 4 is the last of the five dots. Its group holds the scale first and the movement along
  // the path second, and the casts below depend on that order.
  auto chase = std::dynamic_pointer_cast<CAAnimationGroup>(view->layer()->sublayers()[4]->animation("animation"));
  ASSERT_TRUE(chase);
  auto along = std::dynamic_pointer_cast<CAKeyframeAnimation>(chase->animations().at(1));
  ASSERT_TRUE(along && along->path());
  // The path runs through dot centres, so its radius is half of what the side leaves after one dot
  // diameter. The box therefore spans 6.857 to 53.143 in both directions, and the dots just touch
  // the view's edges.
  const CGFloat orbit = (60 - 48.0 / 3.5) / 2;  // 23.143
  expectRect(along->path()->boundingBoxOfPath(), {30 - orbit, 30 - orbit, 2 * orbit, 2 * orbit}, "orbit");
  auto scale = std::dynamic_pointer_cast<CABasicAnimation>(chase->animations().at(0));
  EXPECT_NEAR(asDouble(scale->fromValue()), 1 - 0.8, 1e-6) << "the fifth dot";

  auto arc = UIView::make(CGRect{0, 0, 60, 60});
  TarnwellProgress::addArcSpinner(*arc);
  auto spin = std::dynamic_pointer_cast<CAAnimationGroup>(arc->layer()->sublayers()[0]->animation("animation"));
  ASSERT_TRUE(spin);
  ASSERT_EQ(spin->animations().size(), 3u);
  EXPECT_EQ(std::dynamic_pointer_cast<CAPropertyAnimation>(spin->animations()[1])->keyPath(), "strokeEnd");
  // Times inside a group count from the group's own start, so the third animation begins half a
  // second in and has 1.2 of the 1.7 seconds left.
  EXPECT_EQ(spin->animations()[2]->beginTime(), 0.5);
  EXPECT_EQ(spin->duration(), 1.7);
  auto stroke = std::dynamic_pointer_cast<CAShapeLayer>(arc->layer()->sublayers()[0]);
  EXPECT_EQ(stroke->lineWidth(), 10);
  EXPECT_EQ(stroke->lineCap(), CGLineCap::round);
}

// Runs the same checks on an opaque and on a fully transparent host; the transparent one shifts
// the begin times by a quarter of a second.
TEST(LoadingAnimationsTest, MarksWaitForATransparentHostAndTheCrossHidesItsHost) {
  HostedHarness h;
  for (CGFloat alpha : {1.0, 0.0}) {
    SCOPED_TRACE(alpha);
    double late = alpha == 0 ? 0.25 : 0;
    auto check = UIView::make(CGRect{0, 0, 60, 60});
    check->setAlpha(alpha);
    // One reading serves both the tick and the cross, so the clock must not be advanced before the
    // cross's begin time has been checked.
    double now = CACurrentMediaTime();
    TarnwellProgress::addSuccessCheckmark(*check);
    auto stroke = check->layer()->sublayers().at(0)->animation("animation");
    EXPECT_DOUBLE_EQ(stroke->beginTime(), now + late);
    EXPECT_EQ(stroke->duration(), 0.5);
    auto tick = std::dynamic_pointer_cast<CAShapeLayer>(check->layer()->sublayers()[0]);
    expectRect(tick->path()->boundingBoxOfPath(), {9, 15, 51, 33}, "the tick");
    // The layer's own stroke end is 0, so the tick's visible length comes from the running
    // animation.
    EXPECT_EQ(tick->strokeEnd(), 0);

    auto cross = UIView::make(CGRect{0, 0, 60, 60});
    cross->setAlpha(alpha);
    h.screen->view()->addSubview(cross);
    TarnwellProgress::addFailureCross(*cross);
    ASSERT_EQ(cross->layer()->sublayers().size(), 2u);
    // The second stroke starts a quarter of a second after the first: 0.25 after drawing on an
    // opaque host, 0.5 on a transparent one.
    EXPECT_DOUBLE_EQ(cross->layer()->sublayers()[1]->animation("animation")->beginTime(), now + 0.25 + late);
    // The two steps bracket the moment of hiding: still shown at 0.99 seconds, hidden at 1.01.
    h.harness.advance(0.99);
    EXPECT_FALSE(cross->isHidden());
    h.harness.advance(0.02);
    EXPECT_TRUE(cross->isHidden()) << "one second after it was drawn";

    // The counterpart to the cross: two seconds later, well past the cross's limit, the plus is
    // still shown.
    auto plus = UIView::make(CGRect{0, 0, 60, 60});
    TarnwellProgress::addPlusMark(*plus);
    h.harness.advance(2);
    EXPECT_FALSE(plus->isHidden());
  }
}

TEST(LoadingAnimationsTest, TheCheckmarkDrawsItsAnimatedLayerAndKeepsItDrawn) {
  HostedHarness h;
  auto mark = UIView::make<Checkmark>(CGRect{0, 0, 100, 100});
  ASSERT_EQ(mark->layer()->sublayers().size(), 1u);
  EXPECT_EQ(mark->layer()->sublayers()[0], mark->initialLayer());
  EXPECT_EQ(mark->initialLayer()->strokeColor(), UIColor::systemBlue().cgColor());
  EXPECT_EQ(mark->initialLayer()->strokeEnd(), 1);
  expectRect(mark->initialLayer()->path()->boundingBoxOfPath(), {0, 0, 100, 100}, "the ring");
  // Animating before an animated layer exists has to do nothing, and in particular must not create
  // one.
  mark->animate(1);
  EXPECT_FALSE(mark->animatedLayer()) << "nothing to animate yet";

  // Switching animation on twice makes two animated layers. With the ring that gives three
  // sublayers, and the accessor returns the newest.
  mark->setAnimated(true);
  auto first = mark->animatedLayer();
  mark->setAnimated(true);
  ASSERT_NE(mark->animatedLayer(), first) << "replaced";
  EXPECT_EQ(mark->layer()->sublayers().size(), 3u) << "the earlier layer stays in the tree";
  // The width reaches both the ring and the current animated layer, while the colour set below is
  // checked on the animated layer alone.
  mark->setStrokeWidth(6);
  EXPECT_EQ(mark->animatedLayer()->lineWidth(), 6);
  EXPECT_EQ(mark->initialLayer()->lineWidth(), 6);
  mark->setAnimatedLayerColor(UIColor::green());
  EXPECT_EQ(mark->animatedLayer()->strokeColor(), UIColor::green().cgColor());
  mark->animate(0.4);
  auto draw = mark->animatedLayer()->animation("animateCheckmark");
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->duration(), 0.4);
  // The layer's own value is already the final one, so the mark stays complete when the animation
  // ends.
  EXPECT_EQ(mark->animatedLayer()->strokeEnd(), 1);
}

TEST(LoadingAnimationsTest, TheProgressBarTintsItsProgressOnceThereIsAny) {
  HostedHarness h;
  auto bar = UIView::make<CustomProgressBar>();
  h.screen->host(bar, {20, 100, 200, 8});
  h.layout();
  EXPECT_EQ(bar->trackTintColor(), enableTextColor());
  EXPECT_EQ(bar->progressTintColor(), enableTextColor());
  ASSERT_TRUE(std::dynamic_pointer_cast<CAShapeLayer>(bar->layer()->mask()));
  // One percent is enough to leave the zero state, in which track and progress share one colour.
  // The tint is read after another layout pass, hence the explicit marking.
  bar->setProgress(0.01f);
  bar->setNeedsLayout();
  h.layout();
  EXPECT_EQ(bar->progressTintColor(), highlightColor());
}

TEST(LoadingAnimationsTest, TheAnimationClassesAreNotMadeFromAnArchive) {
  HostedHarness h;
  NSCoder coder;
  EXPECT_FALSE(RotationAnimation::makeWithCoder(coder));
  EXPECT_FALSE(StrokeColorAnimation::makeWithCoder(coder));
  // Core Animation copies an animation when it is added to a layer, so a copy that fell back to
  // the base class would lose the subclass's behaviour.
  auto copy = RotationAnimation::make()->copy();
  EXPECT_TRUE(std::dynamic_pointer_cast<RotationAnimation>(copy)) << "a layer's copy keeps the class";
}

}  // namespace
