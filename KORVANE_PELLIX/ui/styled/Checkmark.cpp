/*
 * Draws a circled tick as a still layer and, on request, a second layer that animates over it.
 * Both come from checkmarkLayer and differ in colour and in how much of the path is stroked at
 * first. setAnimated(true) has to come before animate, since it creates the layer that animate
 * runs on. The colour and width setters keep their value for layers made later and pass it to
 * those that exist.
 */
#include "KORVANE_PELLIX/ui/styled/Checkmark.h"

#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIBezierPath.h"

#include <numbers>

void Checkmark::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  if (!decoding_) setupLayers();
}

bool Checkmark::initWithCoder(NSCoder& coder) {
  // If the base decoder calls initWithFrame, this flag keeps setupLayers from running twice; it is
  // cleared before the failure return.
  decoding_ = true;
  bool made = UIView::initWithCoder(coder);
  decoding_ = false;
  if (!made) return false;
  setupLayers();
  return true;
}

void Checkmark::setupLayers() {
  setBackgroundColor(UIColor::clear());
  setInitialLayerColor(UIColor::systemBlue());
  setAnimatedLayerColor(UIColor::systemRed());
  setStrokeWidth(4);
  setAnimated(false);
  layer()->addSublayer(initialLayer());
}

const std::shared_ptr<CAShapeLayer>& Checkmark::initialLayer() {
  // Built on first use, so the path takes the frame size of that moment.
  if (!initialLayer_) initialLayer_ = checkmarkLayer(initialLayerColor_, 1);
  return initialLayer_;
}

void Checkmark::setInitialLayerColor(const UIColor& color) {
  initialLayerColor_ = color;
  initialLayer()->setStrokeColor(color.cgColor());
}

void Checkmark::setAnimatedLayerColor(const UIColor& color) {
  animatedLayerColor_ = color;
  if (animatedLayer_) animatedLayer_->setStrokeColor(color.cgColor());
}

void Checkmark::setStrokeWidth(CGFloat width) {
  strokeWidth_ = width;
  initialLayer()->setLineWidth(width);
  if (animatedLayer_) animatedLayer_->setLineWidth(width);
}

void Checkmark::setAnimated(bool animated) {
  animated_ = animated;
  if (!animated) return;
  animatedLayer_ = checkmarkLayer(animatedLayerColor_, 0);
  layer()->addSublayer(animatedLayer_);
}

std::shared_ptr<CAShapeLayer> Checkmark::checkmarkLayer(const UIColor& color, CGFloat strokeEnd) const {
  constexpr double pi = std::numbers::pi;
  CGSize size = frame().size;
  CGFloat cx = size.width / 2, cy = size.height / 2, u = size.width / 100;
  // The circle starts at the bottom and makes one full turn, then the tick follows in the same
  // path. At 200 by 200 the unit is 2 and the tick starts at 54, 98.
  auto path = UIBezierPath::arc({cx, cy}, size.width / 2, pi / 2, 5 * pi / 2, true);
  path->move({cx - 23 * u, cy - u});
  path->addLine({cx - 6 * u, cy + 15.9 * u});
  path->addLine({cx + 22.8 * u, cy - 13.4 * u});
  auto layer = CAShapeLayer::make();
  layer->setPath(path->cgPath());
  layer->setFillColor(UIColor::clear().cgColor());
  layer->setLineWidth(strokeWidth_);
  layer->setStrokeEnd(strokeEnd);
  layer->setStrokeColor(color.cgColor());
  layer->setLineCap(CGLineCap::round);
  layer->setLineJoin(CGLineJoin::round);
  return layer;
}

void Checkmark::animate(double duration) {
  if (!animatedLayer_) return;
  auto draw = CABasicAnimation::make("strokeEnd");
  draw->setFromValue(0.0);
  draw->setToValue(1.0);
  draw->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::linear));
  draw->setDuration(duration);
  animatedLayer_->addAnimation(draw, std::string("animateCheckmark"));
  // The animation changes only what is shown; with the end value stored as well, the tick stays
  // complete once the animation is removed.
  animatedLayer_->setStrokeEnd(1);
}
