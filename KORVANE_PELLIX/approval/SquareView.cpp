/*
 * A see-through view that draws only corner marks. Both ways of creating it clear the background,
 * and draw hands over to drawCorners, which works the marks out from the current bounds each time.
 */
#include "KORVANE_PELLIX/approval/SquareView.h"

#include "platform/uikit/UIGraphics.h"

#include <vector>

void SquareView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setBackgroundColor(UIColor::clear());
}

bool SquareView::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  setBackgroundColor(UIColor::clear());
  return true;
}

void SquareView::draw(const CGRect& rect) {
  UIView::draw(rect);
  drawCorners();
}

void SquareView::drawCorners() {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  context->setLineWidth(lineWidth);
  context->setStrokeColor(CGColor{1, 1, 1, 1});
  const CGFloat w = bounds().width(), h = bounds().height(), s = sizeMultiplier;
  // With a view 200 wide and 100 high and a multiplier of 0.15, horizontal legs are 30 long and
  // vertical ones 15, so the top-right mark runs (170, 0), (200, 0), (200, 15).
  const std::vector<std::vector<CGPoint>> strokes = {
      {{0, 0}, {w * s, 0}},
      {{w - w * s, 0}, {w, 0}, {w, h * s}},
      {{w, h - h * s}, {w, h}, {w - w * s, h}},
      {{w * s, h}, {0, h}, {0, h - h * s}},
      {{0, h * s}, {0, 0}},
  };
  for (const auto& points : strokes) {
    context->beginPath();
    context->move(points.front());
    for (size_t i = 1; i < points.size(); ++i) context->addLine(points[i]);
    context->strokePath();
  }
}
