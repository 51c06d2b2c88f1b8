/*
 * Draws loading indicators, and symbols that are stroked into view, as Core Animation layers added
 * to a host layer. The indicator functions derive their shapes from the given size, build a
 * repeating animation with the small helpers, and attach it to one or more layers; drawStrokes
 * plays once and holds its result. Staggered parts share one animation object whose begin time is
 * changed before it is added again. Nothing here removes earlier layers, so a second call on the
 * same host adds a second set.
 */
#include "KORVANE_PELLIX/ui/infrastructure/LoadingDrawings.h"

#include "platform/foundation/Clock.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;
// A layer holds one animation per key, so adding another under this key replaces the first. The
// drawings avoid that by giving each layer a single animation or group.
const std::string kKey = "animation";

// The second control point lies above 1, so the curve overshoots its target by about one percent
// before settling.
std::shared_ptr<CAMediaTimingFunction> curveT1() {
  return std::make_shared<CAMediaTimingFunction>(0.2f, 0.68f, 0.18f, 1.08f);
}
std::shared_ptr<CAMediaTimingFunction> curveT2() {
  return std::make_shared<CAMediaTimingFunction>(0.21f, 0.53f, 0.56f, 0.8f);
}
std::shared_ptr<CAMediaTimingFunction> named(CAMediaTimingFunctionName name) {
  return CAMediaTimingFunction::named(name);
}

CGPath circle(CGPoint center, CGFloat radius) { return UIBezierPath::arc(center, radius, 0, 2 * pi, false)->cgPath(); }
/// A circle of diameter `d` in a d × d box.
CGPath dot(CGFloat d) { return circle({d / 2, d / 2}, d / 2); }

// Key times are fractions of the duration, not seconds, and pair up with the values by position:
// time 0.5 in a 1.2 second animation falls at 0.6 seconds.
std::shared_ptr<CAKeyframeAnimation> keyframes(std::string keyPath, std::vector<float> keyTimes,
                                               std::vector<CAValue> values, double duration) {
  auto a = CAKeyframeAnimation::make(std::move(keyPath));
  a->setKeyTimes(std::move(keyTimes));
  a->setValues(std::move(values));
  a->setDuration(duration);
  return a;
}

std::shared_ptr<CABasicAnimation> basic(std::string keyPath, CAValue from, CAValue to, double duration) {
  auto a = CABasicAnimation::make(std::move(keyPath));
  a->setFromValue(std::move(from));
  a->setToValue(std::move(to));
  a->setDuration(duration);
  return a;
}

// A template so that the result keeps its concrete type; callers go on to use setters such as
// setTimingFunctions, which the base animation class does not have.
template <class A>
std::shared_ptr<A> forever(std::shared_ptr<A> a, float count = CAHugeRepeatCount) {
  a->setRepeatCount(count);
  a->setRemovedOnCompletion(false);
  return a;
}

// The timing function bends the progress of the whole group, on top of any curves its members
// have. The group's duration also cuts off members that would run longer.
std::shared_ptr<CAAnimationGroup> group(std::vector<std::shared_ptr<CAAnimation>> animations, double duration,
                                        std::shared_ptr<CAMediaTimingFunction> timing = nullptr) {
  auto g = CAAnimationGroup::make();
  g->setAnimations(std::move(animations));
  g->setDuration(duration);
  if (timing) g->setTimingFunction(std::move(timing));
  return forever(g);
}

std::shared_ptr<CAShapeLayer> filled(const CGRect& frame, const CGPath& path, const CGColor& color) {
  auto layer = CAShapeLayer::make();
  layer->setFrame(frame);
  layer->setPath(path);
  layer->setFillColor(color);
  return layer;
}

/// Adds `animation` to `layer` starting at `begin` (set on the shared object: adding copies it).
void add(CALayer& host, const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CAAnimation>& animation,
         double begin) {
  animation->setBeginTime(begin);
  layer->addAnimation(animation, kKey);
  host.addSublayer(layer);
}

}  // namespace

void drawPulsingDots(CALayer& host, CGSize size, const CGColor& color) {
  double now = CACurrentMediaTime();
  // Three dots and two gaps of 3 fill the width: 36 gives dots of 10 at x = 0, 13 and 26. A width
  // of 6 or less leaves no room for a dot.
  CGFloat d = (size.width - 6) / 3;
  auto scale = forever(keyframes("transform.scale", {0, 0.5f, 1}, {1.0, 0.3, 1.0}, 1));
  scale->setTimingFunctions({curveT1(), curveT1()});
  // Begin times in the past put the dots in mid-cycle from the first frame, with no wait. The
  // first dot is 0.36 seconds into its cycle, the last 0.12.
  const double begins[] = {-0.36, -0.24, -0.12};
  for (int i = 0; i < 3; ++i)
    add(host, filled({(d + 3) * i, (size.height - d) / 2, d, d}, dot(d), color), scale, now + begins[i]);
}

void drawScalingBars(CALayer& host, CGSize size, const CGColor& color) {
  double now = CACurrentMediaTime();
  // Five bars and four gaps of the same width make nine parts: a width of 45 gives bars of 5 at x
  // = 0, 10, 20, 30 and 40.
  CGFloat b = size.width / 9;
  auto scale = forever(keyframes("transform.scale.y", {0, 0.5f, 1}, {1.0, 0.4, 1.0}, 1));
  scale->setTimingFunctions({curveT1(), curveT1()});
  // The radius exceeds half the bar's width, and UIBezierPath limits it to that half, which gives
  // fully rounded ends.
  CGPath bar = UIBezierPath::roundedRect({0, 0, b, size.height}, size.width / 2)->cgPath();
  for (int i = 0; i < 5; ++i) {
    auto layer = filled({2 * b * i, 0, b, size.height}, bar, color);
    layer->setBackgroundColor(std::nullopt);
    // The bars start 0.5 down to 0.1 seconds in the past, so the squeeze runs from left to right.
    add(host, layer, scale, now - 0.5 + 0.1 * i);
  }
}

void drawPulse(CALayer& host, CGSize size, const CGColor& color) {
  // The disc grows from its centre while fading out, so the jump back to scale 0 at the repeat is
  // not seen.
  auto pulse = group({basic("transform.scale", 0.0, 1.0, 1), basic("opacity", 1.0, 0.0, 1)}, 1,
                     named(CAMediaTimingFunctionName::easeInEaseOut));
  auto layer =
      filled({0, 0, size.width, size.height}, circle({size.width / 2, size.height / 2}, size.width / 2), color);
  layer->addAnimation(pulse, kKey);
  host.addSublayer(layer);
}

void drawRipple(CALayer& host, CGSize size, const CGColor& color) {
  double now = CACurrentMediaTime();
  auto ripple = group({basic("transform.scale", 0.0, 1.0, 1), keyframes("opacity", {0, 0.05f, 1}, {0.0, 1.0, 0.0}, 1)},
                      1, named(CAMediaTimingFunctionName::linear));
  CGPath disc = circle({size.width / 2, size.height / 2}, size.width / 2);
  for (int i = 0; i < 3; ++i) {
    auto layer = filled({0, 0, size.width, size.height}, disc, color);
    // The second and third discs begin 0.3 and 0.6 seconds later. Until then a layer shows its own
    // values, so without zero opacity they would stand there as full discs.
    layer->setOpacity(0);
    add(host, layer, ripple, now + 0.3 * i);
  }
}

void drawRingPulse(CALayer& host, CGSize size, const CGColor& color, bool multiple) {
  double now = CACurrentMediaTime();
  double duration = multiple ? 1.25 : 1;
  // The ring reaches full size at 0.7 of the cycle, 0.875 seconds when multiple, and the opacity
  // spends the rest falling from 0.7 to 0.
  auto scale = keyframes("transform.scale", {0, 0.7f}, {multiple ? 0.0 : 0.1, 1.0}, duration);
  scale->setTimingFunction(curveT2());
  auto opacity = keyframes("opacity", {0, 0.7f, 1}, {1.0, 0.7, 0.0}, duration);
  opacity->setTimingFunctions({curveT2(), curveT2()});
  auto ring = group({scale, opacity}, duration);
  CGPath path = circle({size.width / 2, size.height / 2}, size.width / 2);
  // Three rings start 0.2 seconds apart. A single ring passes the group's own begin time back to
  // add, which leaves it unset and starts the animation when the layer is committed.
  for (int i = 0; i < (multiple ? 3 : 1); ++i) {
    auto layer = CAShapeLayer::make();
    layer->setFrame({0, 0, size.width, size.height});
    layer->setPath(path);
    layer->setBackgroundColor(std::nullopt);
    layer->setFillColor(std::nullopt);
    layer->setStrokeColor(color);
    layer->setLineWidth(3);
    if (multiple)
      add(host, layer, ring, now + 0.2 * i);
    else
      add(host, layer, ring, ring->beginTime());
  }
}

void drawDotCircle(CALayer& host, CGSize size, const CGColor& color) {
  double now = CACurrentMediaTime();
  CGFloat d = (size.width - 12) / 3.5;
  // R is the circle on which the dots' centres lie, inset by half a dot so that they stay in the
  // box. A width of 40 gives d = 8 and R = 16; the first dot then spans x = 32 to 40 and the fifth
  // 0 to 8.
  CGFloat R = (size.width - d) / 2;
  auto pulse = group({keyframes("transform.scale", {0, 0.5f, 1}, {1.0, 0.4, 1.0}, 1),
                      keyframes("opacity", {0, 0.5f, 1}, {1.0, 0.3, 1.0}, 1)},
                     1, named(CAMediaTimingFunctionName::linear));
  CGPath path = dot(d);
  for (int i = 0; i < 8; ++i) {
    double angle = i * pi / 4;
    auto layer = filled({R * (std::cos(angle) + 1), R * (std::sin(angle) + 1), d, d}, path, color);
    layer->setBackgroundColor(std::nullopt);
    // The offsets run from -0.84 to 0 in steps of 0.12, so the eight dots are already spread over
    // the one-second cycle when they appear.
    add(host, layer, pulse, now - 0.84 + 0.12 * i);
  }
}

void drawBarSpinner(CALayer& host, CGSize size, const CGColor& color) {
  double now = CACurrentMediaTime();
  CGFloat b = (size.width - 12) / 5;
  CGFloat l = (size.height - 6) / 3;
  // The cell is a square with the bar's longer side, so the bar can turn about its centre without
  // moving the cell. A 42 by 42 size gives b = 6, l = 12, s = 12 and R = 15.
  CGFloat s = std::max(b, l);
  CGFloat R = size.width / 2 - s / 2;
  auto fade = forever(keyframes("opacity", {0, 0.5f, 1}, {1.0, 0.3, 1.0}, 1.2));
  fade->setTimingFunctions(
      {named(CAMediaTimingFunctionName::easeInEaseOut), named(CAMediaTimingFunctionName::easeInEaseOut)});
  CGPath path = UIBezierPath::roundedRect({0, 0, b, l}, b / 2)->cgPath();
  for (int i = 0; i < 8; ++i) {
    double angle = i * pi / 4;
    auto bar = filled({(s - b) / 2, (s - l) / 2, b, l}, path, color);
    bar->setBackgroundColor(std::nullopt);
    auto cell = CALayer::make();
    cell->setFrame({R * (std::cos(angle) + 1), R * (std::sin(angle) + 1), s, s});
    cell->addSublayer(bar);
    // Turning the sublayers leaves the cell's own frame as set. The bar is upright, so the extra
    // quarter turn lays it along the radius: at angle 0, on the right, it lies horizontally.
    cell->setSublayerTransform(CATransform3DMakeRotation(angle + pi / 2, 0, 0, 1));
    add(host, cell, fade, now - 0.96 + 0.12 * i);
  }
}

void drawOrbitingDots(CALayer& host, CGSize size, const CGColor& color) {
  CGFloat d = (size.width - 12) / 3.5;
  // The path starts at the top and makes one clockwise turn. Its radius is half a dot short of the
  // box, because the animated position is the dot's centre.
  CGPath orbit =
      UIBezierPath::arc({size.width / 2, size.height / 2}, (size.width - d) / 2, 3 * pi / 2, 3 * pi / 2 + 2 * pi, true)
          ->cgPath();
  CGPath path = dot(d);
  for (int i = 0; i < 5; ++i) {
    float rate = float(i) / 5;
    // The rate goes from 0 to 0.8, so the first dot shrinks from 1 to 0.2 and the last grows from
    // 0.2 to 1.
    auto scale = forever(basic("transform.scale", double(1 - rate), double(rate + 0.2f), 1.5));
    auto along = forever(CAKeyframeAnimation::make("position"));
    along->setPath(orbit);
    along->setDuration(1.5);
    // All five dots start together and take the same 1.5 seconds; only the curve separates them.
    // Its first control point rises from 0.15 to 0.95, so later dots rush ahead and the others
    // catch up by the end of the turn.
    auto chase = group({scale, along}, 1.5, std::make_shared<CAMediaTimingFunction>(0.5f, rate + 0.15f, 0.25f, 1.f));
    auto layer = filled({0, 0, d, d}, path, color);
    layer->addAnimation(chase, kKey);
    host.addSublayer(layer);
  }
}

void drawArcSpinner(CALayer& host, CGSize size, const CGColor& color, CGFloat lineWidth, CGLineCap lineCap) {
  auto curve = std::make_shared<CAMediaTimingFunction>(0.4f, 0.f, 0.2f, 1.f);
  auto rotation = CABasicAnimation::make("transform.rotation");
  rotation->setByValue(double(float(2 * pi)));
  rotation->setTimingFunction(named(CAMediaTimingFunctionName::linear));
  // After 0.7 seconds this animation ends and the layer's default strokeEnd of 1 applies, so the
  // arc stays complete while strokeStart catches up.
  auto end = basic("strokeEnd", 0.0, 1.0, 0.7);
  end->setTimingFunction(curve);
  auto start = basic("strokeStart", 0.0, 1.0, 1.2);
  start->setTimingFunction(curve);
  // Within a group the begin time is relative to the group's start. The tail therefore runs from
  // 0.5 to 1.7 seconds, which is where the group's duration comes from; a shorter group would cut
  // the erasing off.
  start->setBeginTime(0.5);
  auto spin = group({rotation, end, start}, 1.7);
  spin->setRepeatCount(std::numeric_limits<float>::infinity());
  spin->setFillMode(CAMediaTimingFillMode::forwards);
  auto layer = CAShapeLayer::make();
  layer->setFrame({0, 0, size.width, size.height});
  layer->setPath(
      UIBezierPath::arc({size.width / 2, size.height / 2}, size.width / 2, -pi / 2, 3 * pi / 2, true)->cgPath());
  layer->setFillColor(std::nullopt);
  layer->setStrokeColor(color);
  layer->setLineWidth(lineWidth);
  layer->setLineCap(lineCap);
  layer->addAnimation(spin, kKey);
  host.addSublayer(layer);
}

void drawStrokes(CALayer& host, const std::vector<CGPath>& paths, const CGColor& color, double duration, double delay) {
  auto draw = basic("strokeEnd", 0.0, 1.0, duration);
  // Holds the finished stroke in view. Without these two settings the layer would fall back to its
  // own strokeEnd of 0 and the symbol would vanish.
  draw->setFillMode(CAMediaTimingFillMode::forwards);
  draw->setRemovedOnCompletion(false);
  for (size_t i = 0; i < paths.size(); ++i) {
    auto layer = CAShapeLayer::make();
    layer->setPath(paths[i]);
    layer->setFillColor(CGColor{0, 0, 0, 0});
    layer->setStrokeColor(color);
    layer->setLineWidth(9);
    layer->setLineCap(CGLineCap::round);
    layer->setLineJoin(CGLineJoin::round);
    // Keeps a stroke hidden until its begin time; otherwise later strokes would show complete
    // while they wait.
    layer->setStrokeEnd(0);
    // Strokes start a quarter second apart, so with a delay of 0.1 the second begins after 0.35
    // seconds. If the duration is longer than 0.25, neighbouring strokes overlap in time.
    add(host, layer, draw, CACurrentMediaTime() + 0.25 * double(i) + delay);
  }
}

// One continuous path, so drawStrokes draws the short and the long arm in a single movement. With
// w = 100 it runs from (15, 50) down to (50, 80) and up to (100, 25).
CGPath checkmarkPath(CGFloat w) {
  CGPath path;
  path.moveTo({0.15 * w, 0.5 * w});
  path.addLineTo({0.5 * w, 0.8 * w});
  path.addLineTo({w, 0.25 * w});
  return path;
}

namespace {

CGPath line(CGPoint from, CGPoint to) {
  CGPath path;
  path.moveTo(from);
  path.addLineTo(to);
  return path;
}

}  // namespace

// Two separate paths, so drawStrokes starts the second diagonal after the first. With w = 100 they
// span 15 to 85 in both directions.
std::vector<CGPath> crossPaths(CGFloat w) {
  return {line({0.15 * w, 0.15 * w}, {0.85 * w, 0.85 * w}), line({0.15 * w, 0.85 * w}, {0.85 * w, 0.15 * w})};
}

// The horizontal bar comes first and is therefore drawn first; with w = 100 both bars run from 10
// to 90 and cross at (50, 50).
std::vector<CGPath> plusPaths(CGFloat w) {
  return {line({0.1 * w, 0.5 * w}, {0.9 * w, 0.5 * w}), line({0.5 * w, 0.1 * w}, {0.5 * w, 0.9 * w})};
}
