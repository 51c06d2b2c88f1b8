/*
 * Checks four progress indicators through their layers: a countdown ring, the shared spinner, a
 * rotating gradient ring and the shared loading indicator. Geometry is read from layer paths, and
 * motion from the installed animations or from the presentation layer as the harness clock
 * advances. Two of the indicators are single shared objects, so their tests also compare the
 * results of repeated calls.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/CounterProgressBar.h"
#include "KORVANE_PELLIX/ui/infrastructure/RotatingCircularGradientProgressBar.h"
#include "KORVANE_PELLIX/ui/infrastructure/SharedLoadingIndicator.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerView.h"
#include "KORVANE_PELLIX/ui/widgets/ProgressView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CGPath.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Paths are cubic curves, exact to well under a hundredth of a point.
void expectNear(const CGRect& a, const CGRect& b) {
  // A tolerance is needed because the bounding box of a circle made from curves is not exactly
  // that of the ideal circle.
  EXPECT_NEAR(a.origin.x, b.origin.x, 0.01);
  EXPECT_NEAR(a.origin.y, b.origin.y, 0.01);
  EXPECT_NEAR(a.size.width, b.size.width, 0.01);
  EXPECT_NEAR(a.size.height, b.size.height, 0.01);
}

double strokeEndShown(const CAShapeLayer& layer) {
  // A running animation is visible in the presentation layer, not in the model value. The default
  // of -1 lies outside the 0 to 1 range, so a missing value cannot pass for a real stroke end.
  return asDouble(layer.presentationNow()->valueForKeyPath("strokeEnd"), -1);
}

TEST(CounterProgressBarTest, ARingAboutItsCentreFillsOverTheCountdownAndStaysFull) {
  HostedHarness host;
  auto ring = UIView::make<CounterProgressBar>(CGRect{0, 0, 100, 80});
  EXPECT_EQ(ring->frame(), (CGRect{0, 0, 50, 50})) << "whatever frame is asked for";
  ASSERT_TRUE(ring->circleLayer->path());
  // The box of 24 points starting at 13 is a circle of radius 12 about (25, 25), the centre of the
  // fixed 50 × 50 frame.
  expectNear(ring->circleLayer->path()->boundingBoxOfPath(), {13, 13, 24, 24});
  EXPECT_EQ(ring->circleLayer->path()->elements().front().points[0], (CGPoint{25, 13})) << "from the top";
  EXPECT_EQ(ring->circleLayer->lineWidth(), 0);
  EXPECT_EQ(ring->progressLayer->strokeEnd(), 0);
  host.screen->view()->addSubview(ring);

  // Without a colour the ring falls back to the application's text colour. The 60 s given here is
  // the time for a full turn, so 30 s must show about half.
  ring->progressAnimation(std::nullopt, 60);
  EXPECT_EQ(ring->progressLayer->strokeColor(), enableTextColor().cgColor());
  ASSERT_TRUE(ring->progressLayer->animation("progressAnim"));
  host.harness.advance(30);
  EXPECT_NEAR(strokeEndShown(*ring->progressLayer), 0.5, 0.05);
  host.harness.advance(30);
  EXPECT_DOUBLE_EQ(strokeEndShown(*ring->progressLayer), 1);
  // A finished animation is normally removed and the layer falls back to its model value. This
  // extra minute checks that the ring does not drop back.
  host.harness.advance(60);
  EXPECT_DOUBLE_EQ(strokeEndShown(*ring->progressLayer), 1) << "held full";
  ring->progressAnimation(UIColor::red(), 1);
  EXPECT_EQ(ring->progressLayer->strokeColor(), UIColor::red().cgColor());
}

TEST(SpinnerViewTest, TheSharedSpinnerIsBuiltPausedAndHiddenAndStoppingOnlyQueues) {
  HostedHarness host;
  auto spinner = SpinnerView::shared();
  EXPECT_EQ(SpinnerView::shared(), spinner);
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->isAnimating);
  EXPECT_EQ(spinner->frame(), (CGRect{0, 0, 40, 40}));
  // A speed of zero freezes the layer's time, so the rotation found below is already installed yet
  // does not turn.
  EXPECT_EQ(spinner->animationLayer()->speed(), 0);
  EXPECT_TRUE(spinner->animationLayer()->contents()) << "the edition's SpinIndicator";
  auto turn = std::dynamic_pointer_cast<CABasicAnimation>(spinner->animationLayer()->animation("rotate"));
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->keyPath(), "transform.rotation.z");
  EXPECT_EQ(turn->repeatCount(), CAHugeRepeatCount);
  EXPECT_FALSE(loadingController());

  // Turning interaction off by hand gives the queued stop something visible to undo: still off
  // right after the call, on again after the layout run.
  host.screen->view()->setUserInteractionEnabled(false);
  stopSpinnerView(*host.screen);
  EXPECT_FALSE(host.screen->view()->isUserInteractionEnabled()) << "only queued";
  host.layout();
  EXPECT_TRUE(host.screen->view()->isUserInteractionEnabled());
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->isAnimating);

  auto* registered = NSClassFromString("SpinnerView");
  // The check passes either when the name is not registered or when it is registered without a
  // factory, so an interface file cannot build this view by its class name.
  EXPECT_FALSE(registered && registered->make) << "no frame initialiser";
}

TEST(RotatingRingTest, TurnsOnceASecondFromCreationAndDrawsItsProgress) {
  HostedHarness host;
  auto ring = UIView::make<RotatingCircularGradientProgressBar>();
  auto turn = std::dynamic_pointer_cast<CABasicAnimation>(ring->gradientLayer->animation("rotationAnimation"));
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->duration(), 1);
  // The two masks nest: the background mask clips the whole view, and the progress stroke clips
  // the gradient inside it.
  EXPECT_EQ(ring->layer()->mask(), ring->backgroundMask);
  EXPECT_EQ(ring->gradientLayer->mask(), ring->progressLayer);

  // Progress and colour are set before the view has a size. The layer values are read only after
  // the layout run, when frame and path exist.
  ring->progress = 0.5;
  ring->setGradientColor(UIColor::red());
  host.screen->host(ring, {20, 100, 60, 60});
  host.layout();
  EXPECT_EQ(ring->gradientLayer->frame(), (CGRect{0, 0, 60, 60}));
  EXPECT_EQ(ring->progressLayer->strokeEnd(), 0.5);
  ASSERT_TRUE(ring->progressLayer->path());
  // In the 60-point square the path is inset by 2.5 points on each side, leaving 60 - 5 = 55.
  expectNear(ring->progressLayer->path()->boundingBoxOfPath(), {2.5, 2.5, 55, 55});
  EXPECT_EQ(ring->gradientLayer->colors(),
            (std::vector<CGColor>{enableTextColor().cgColor(), enableTextColor().cgColor(), UIColor::red().cgColor()}));
}

TEST(LoadingIndicatorTest, IsOneViewForTheWholeRun) {
  HostedHarness host;
  auto indicator = sharedLoadingIndicator();
  EXPECT_EQ(sharedLoadingIndicator(), indicator);
  EXPECT_EQ(indicator->colors, std::vector<UIColor>{enableTextColor()});
  EXPECT_EQ(indicator->lineWidth, 3);
  // With the mask translation off, whoever places the indicator has to supply its constraints.
  EXPECT_FALSE(indicator->translatesAutoresizingMaskIntoConstraints());
  EXPECT_FALSE(indicator->isAnimating);
}

}  // namespace
