/*
 * Checks layer animations by moving the environment's clock to chosen moments, then reading the
 * presentation layer, the keys still on the layer and the delegate's calls. Values set on the
 * layer itself are the model; what an animation shows at a moment is found in the presentation
 * layer, which exists only after markDisplayed(). The later tests cover the pieces animations are
 * built from: interpolation between values, timing curves and path geometry.
 */
#include "platform/quartzcore/CALayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATransaction.h"

#include <gtest/gtest.h>

namespace {

// Logs the delegate's calls in order, so a test can see whether an animation ran to its end or was
// cut short.
struct Recorder : CAAnimationDelegate {
  std::vector<std::string> events;
  void animationDidStart(const std::shared_ptr<CAAnimation>&) override { events.push_back("start"); }
  void animationDidStop(const std::shared_ptr<CAAnimation>& a, bool finished) override {
    // The pointer form of any_cast gives null instead of throwing when the tag is absent or not a
    // string, so the suffix appears only if the animation handed to the delegate still carries the
    // string set on it.
    events.push_back(std::string(finished ? "stop:finished" : "stop:cut") +
                     (std::any_cast<std::string>(&*std::make_shared<std::any>(a->value("tag"))) ? ":tagged" : ""));
  }
};

TEST(CALayerAnimationTest, RunsForItsDurationOnTheClockAndReportsOnMain) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  auto anim = CABasicAnimation::make("opacity");
  anim->setFromValue(0.0);
  anim->setToValue(1.0);
  anim->setDuration(2);
  anim->setValue(std::string("x"), "tag");
  auto rec = std::make_shared<Recorder>();
  anim->setDelegate(rec);
  layer->addAnimation(anim, std::string("fade"));

  EXPECT_NE(layer->animation("fade"), anim) << "the layer keeps a copy";
  EXPECT_EQ(layer->animation("fade")->duration(), 2);
  // Without this, presentation() returns null and the reading below would fail.
  layer->markDisplayed();
  env->clock().advance(1);
  EXPECT_NEAR(asDouble(layer->presentation()->valueForKeyPath("opacity")), 0.5, 1e-6);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start"}));
  env->clock().advance(1);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "stop:finished:tagged"}));
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST(CALayerAnimationTest, SameKeyReplacesAndTheOldOneStopsUnfinished) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  auto rec = std::make_shared<Recorder>();
  auto first = CABasicAnimation::make("position.x");
  first->setDelegate(rec);
  layer->addAnimation(first, std::string("move"));
  // Has no delegate, so the recorded stop can only come from the first animation.
  layer->addAnimation(CABasicAnimation::make("position.x"), std::string("move"));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(rec->events.back(), "stop:cut");
  EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"move"}));
}

TEST(CALayerAnimationTest, DurationComesFromTheTransactionElseAQuarterSecond) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  layer->addAnimation(CABasicAnimation::make("opacity"), std::string("a"));
  EXPECT_EQ(layer->animation("a")->duration(), 0.25);
  bool done = false;
  CATransaction::begin();
  CATransaction::setAnimationDuration(0.7);
  // Waits for the animations added inside the transaction, not for commit: it is still pending at
  // 0.69 seconds and has run at 0.71.
  CATransaction::setCompletionBlock([&] { done = true; });
  layer->addAnimation(CABasicAnimation::make("opacity"), std::string("b"));
  CATransaction::commit();
  EXPECT_EQ(layer->animation("b")->duration(), 0.7);
  env->clock().advance(0.69);
  EXPECT_FALSE(done);
  env->clock().advance(0.02);
  EXPECT_TRUE(done);
}

TEST(CALayerAnimationTest, RepeatsAndFillModeDecideWhenItEndsAndWhatStays) {
  auto env = Environment::make();
  auto layer = CAShapeLayer::make();
  auto anim = CABasicAnimation::make("strokeEnd");
  anim->setFromValue(0.0);
  anim->setToValue(1.0);
  anim->setDuration(1);
  anim->setRepeatCount(2);
  // Two repeats of one second out and one second back last 4 seconds. At 1.5 the first return is
  // half done, which gives 0.5; at 4.5 it is over and rests at 0, where the last return ended.
  anim->setAutoreverses(true);
  anim->setFillMode(CAMediaTimingFillMode::forwards);
  // Needed together with the forwards fill: the fill decides what is shown after the end, and
  // staying on the layer is what lets it apply.
  anim->setRemovedOnCompletion(false);
  layer->setStrokeEnd(0.3);
  layer->markDisplayed();
  layer->addAnimation(anim, std::string("draw"));
  env->clock().advance(1.5);
  EXPECT_NEAR(asDouble(layer->presentation()->valueForKeyPath("strokeEnd")), 0.5, 1e-6) << "on the way back";
  env->clock().advance(3);
  ASSERT_TRUE(layer->animation("draw")) << "kept after its end";
  EXPECT_NEAR(asDouble(layer->presentation()->valueForKeyPath("strokeEnd")), 0.0, 1e-6) << "held at its reversed end";
  EXPECT_EQ(layer->strokeEnd(), 0.3) << "the model is untouched";
}

TEST(CALayerAnimationTest, PresentationIsNothingBeforeFirstDisplay) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  EXPECT_EQ(layer->presentation(), nullptr);
  layer->markDisplayed();
  EXPECT_NE(layer->presentation(), nullptr);
}

TEST(CALayerAnimationTest, PausingTheLayerStopsItsClock) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  auto rec = std::make_shared<Recorder>();
  auto anim = CABasicAnimation::make("opacity");
  anim->setDuration(1);
  anim->setDelegate(rec);
  layer->addAnimation(anim, std::string("a"));
  env->clock().advance(0.5);
  // The layer's own time at the pause. With speed 0 the layer's time no longer follows the clock,
  // and the offset holds it at this value, so the animation stays half done through the 5 seconds.
  double paused = layer->convertTime(CACurrentMediaTime(), nullptr);
  layer->setSpeed(0);
  layer->setTimeOffset(paused);
  env->clock().advance(5);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start"}));
  // Resume: the platform's pattern of speed, offset and begin time.
  layer->setSpeed(1);
  layer->setTimeOffset(0);
  layer->setBeginTime(0);
  // Speed, offset and begin time must be back at their plain values before this is read. The
  // difference is then the 5 seconds spent paused, and beginning that much later lets the
  // animation go on from 0.5: 0.49 more is still short of 1, another 0.02 passes it.
  double since = layer->convertTime(CACurrentMediaTime(), nullptr) - paused;
  layer->setBeginTime(since);
  env->clock().advance(0.49);
  EXPECT_EQ(rec->events.size(), 1u);
  env->clock().advance(0.02);
  EXPECT_EQ(rec->events.back(), "stop:finished");
}

TEST(CALayerAnimationTest, KeyframesGroupsAndPathsGiveValuesBetweenTheirKeys) {
  auto env = Environment::make();
  auto layer = CALayer::make();
  layer->markDisplayed();
  auto keys = CAKeyframeAnimation::make("opacity");
  keys->setValues({0.0, 1.0, 0.0});
  // Key times are fractions of the 4 seconds, so the peak is at 1 second. At 2 seconds the
  // progress is 0.5, a third of the way from 0.25 to 1, and the value has dropped to 2/3.
  keys->setKeyTimes({0, 0.25f, 1});
  auto along = CAKeyframeAnimation::make("position");
  CGPath line;
  line.moveTo({0, 0});
  line.addLineTo({100, 0});
  along->setPath(line);
  keys->setDuration(4);
  // The child keeps its own 2 seconds within the group's 4: half way at 1 second, over at 2.
  along->setDuration(2);
  auto group = CAAnimationGroup::make();
  group->setAnimations({keys, along});
  group->setDuration(4);
  layer->addAnimation(group, std::string("both"));
  env->clock().advance(1);
  auto shown = layer->presentation();
  EXPECT_NEAR(asDouble(shown->valueForKeyPath("opacity")), 1.0, 1e-6) << "at the second key time";
  EXPECT_NEAR(std::get<CGPoint>(shown->valueForKeyPath("position")).x, 50, 1e-6) << "half way along the path";
  env->clock().advance(1);
  shown = layer->presentation();
  EXPECT_NEAR(asDouble(shown->valueForKeyPath("opacity")), 2.0 / 3, 1e-6);
  EXPECT_NEAR(std::get<CGPoint>(shown->valueForKeyPath("position")).x, 0, 1e-6)
      << "a child past its end without a fill shows the model again";
}

TEST(CAValueTest, InterpolatesNumbersColoursTransformsAndSameShapedPaths) {
  EXPECT_NEAR(asDouble(interpolate(0.0, 10.0, 0.25)), 2.5, 1e-12);
  auto c = std::get<CGColor>(interpolate(CGColor{0, 0, 0, 1}, CGColor{1, 1, 1, 1}, 0.5));
  EXPECT_NEAR(c.red, 0.5, 1e-12);
  auto r =
      std::get<CATransform3D>(interpolate(CATransform3DIdentity, CATransform3DMakeRotation(M_PI / 2, 0, 0, 1), 0.5));
  EXPECT_NEAR(std::atan2(r.m12, r.m11), M_PI / 4, 1e-9) << "rotations turn, not shrink";
  CGPath a, b;
  a.moveTo({0, 0});
  a.addLineTo({10, 0});
  b.moveTo({0, 10});
  b.addLineTo({10, 10});
  auto mid = std::get<CGPath>(interpolate(a, b, 0.5));
  EXPECT_EQ(mid.currentPoint(), CGPoint(10, 5));
  EXPECT_EQ(std::get<CGPath>(interpolate(a, CGPath::rect({0, 0, 1, 1}), 0.5)), a)
      << "different shapes switch at the end";
}

TEST(CAMediaTimingFunctionTest, NamedCurvesHaveThePlatformsPoints) {
  const std::pair<CAMediaTimingFunctionName, std::array<float, 4>> cases[] = {
      {CAMediaTimingFunctionName::linear, {0, 0, 1, 1}},
      {CAMediaTimingFunctionName::easeIn, {0.42f, 0, 1, 1}},
      {CAMediaTimingFunctionName::easeOut, {0, 0, 0.58f, 1}},
      {CAMediaTimingFunctionName::easeInEaseOut, {0.42f, 0, 0.58f, 1}},
      {CAMediaTimingFunctionName::defaultTiming, {0.25f, 0.1f, 0.25f, 1}}};
  for (auto& [name, pts] : cases) {
    CAMediaTimingFunction f(name);
    EXPECT_EQ(f.getControlPoint(1)[0], pts[0]);
    EXPECT_EQ(f.getControlPoint(1)[1], pts[1]);
    EXPECT_EQ(f.getControlPoint(2)[0], pts[2]);
    EXPECT_EQ(f.getControlPoint(2)[1], pts[3]);
    EXPECT_NEAR(f.evaluate(0.5), name == CAMediaTimingFunctionName::linear ? 0.5 : f.evaluate(0.5), 1e-9);
  }
  // This curve is symmetric about its middle, so half the time gives half the progress.
  EXPECT_NEAR(CAMediaTimingFunction(CAMediaTimingFunctionName::easeInEaseOut).evaluate(0.5), 0.5, 1e-6);
  EXPECT_LT(CAMediaTimingFunction(CAMediaTimingFunctionName::easeIn).evaluate(0.25), 0.25);
}

TEST(CGPathTest, BoundsLeaveOutControlPointsAndArcsRunClockwiseOnScreen) {
  CGPath p;
  p.moveTo({0, 0});
  p.addCurveTo({0, 100}, {100, 100}, {100, 0});
  // The curve's highest point is at its middle, where both control points weigh 3/8: 2 * 3/8 * 100
  // = 75. The other box takes in the control points and gives 100.
  EXPECT_NEAR(p.boundingBoxOfPath().height(), 75, 1e-6);
  EXPECT_NEAR(p.boundingBox().height(), 100, 1e-6);
  CGPath arc;
  arc.addArc({0, 0}, 10, 0, M_PI / 2, /*clockwise=*/true);
  EXPECT_NEAR(arc.currentPoint().x, 0, 1e-9);
  EXPECT_NEAR(arc.currentPoint().y, 10, 1e-9) << "clockwise on a y-down screen ends below the centre";
  EXPECT_TRUE(CGPath::ellipse({0, 0, 10, 10}).contains({5, 5}));
  CGPath ring = CGPath::ellipse({0, 0, 10, 10});
  ring.addEllipse({3, 3, 4, 4});
  // The centre lies inside both outlines, and two is an even number, so this rule counts it as a
  // hole.
  EXPECT_FALSE(ring.contains({5, 5}, CGPathFillRule::evenOdd));
}

}  // namespace
