/*
 * Builds a stroked, unfilled circle layer on first use and refits its path to the view's width on
 * each layout pass.
 */
#include "KORVANE_PELLIX/ui/widgets/ProgressView.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/quartzcore/CGPath.h"

#include <cassert>

std::shared_ptr<ProgressShapeLayer> ProgressShapeLayer::make(const UIColor& strokeColor, CGFloat lineWidth) {
  auto layer = std::make_shared<ProgressShapeLayer>();
  layer->setStrokeColor(strokeColor.cgColor());
  layer->setLineWidth(lineWidth);
  layer->setFillColor(CGColor{0, 0, 0, 0});
  layer->setLineCap(CGLineCap::round);
  return layer;
}

std::shared_ptr<ProgressShapeLayer> ProgressShapeLayer::makeWithCoder(NSCoder& /*coder*/) {
  log("init(coder:) has not been implemented", LogLevel::error);
  return nullptr;
}

void ProgressView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setBackgroundColor(UIColor::clear());
}

bool ProgressView::initWithCoder(NSCoder& /*coder*/) {
  log("init(coder:) is not supported", LogLevel::error);
  return false;
}

// Colour and width are read once, when the layer is created, so `colors` must be filled before the
// first layout pass. With asserts compiled out, an empty `colors` gives a clear stroke instead of
// calling `front()` on nothing.
const std::shared_ptr<ProgressShapeLayer>& ProgressView::shapeLayer() {
  assert(!colors.empty() && "a ProgressView needs a colour");
  if (!shapeLayer_)
    shapeLayer_ = ProgressShapeLayer::make(colors.empty() ? UIColor::clear() : colors.front(), lineWidth);
  return shapeLayer_;
}

void ProgressView::layoutSubviews() {
  UIView::layoutSubviews();
  layer()->setCornerRadius(frame().size.width / 2);
  CGFloat width = bounds().size.width;
  // Only the width counts: bounds of 40 by 60 give a circle 40 across, starting at the origin.
  shapeLayer()->setPath(CGPath::ellipse({0, 0, width, width}));
}
