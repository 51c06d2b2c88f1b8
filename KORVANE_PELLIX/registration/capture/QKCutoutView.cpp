/*
 * Draws a camera overlay whose window follows the view's current size. Each draw recomputes
 * `cutoutRect`, clears the sublayers of the previous pass, then builds a mask and an outline from
 * that one rectangle, so the hole and its frame stay aligned.
 */
#include "KORVANE_PELLIX/registration/capture/QKCutoutView.h"

#include "platform/quartzcore/CAShapeLayer.h"

namespace {
constexpr CGFloat kAspect = 1.58;
constexpr CGFloat kCorner = 20;
}  // namespace

void QKCutoutView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setBackgroundColor(UIColor(0, 0, 0, 0.7));
  setContentMode(UIViewContentMode::redraw);
}

bool QKCutoutView::initWithCoder(NSCoder&) { return false; }

void QKCutoutView::draw(const CGRect&) {
  computeCutoutRect();
  auto own = layer();
  // The loop walks a copy of the list because removing a sublayer changes the layer's own. Without
  // this clearing, every redraw would stack another outline.
  for (const auto& sublayer : std::vector(own->sublayers())) sublayer->removeFromSuperlayer();
  addCutoutLayers();
}

void QKCutoutView::computeCutoutRect() {
  const CGFloat width = bounds().size.width;
  const CGFloat height = bounds().size.height;
  CGFloat longSide, shortSide;
  // In bounds of 400 by 800, the long side is 360 and the short 360 / 1.58, about 228; a passport
  // window is then 228 wide and 360 high, at about (86, 220). Square bounds take the other branch.
  if (height > width) {
    longSide = width * 0.9;
    shortSide = longSide / kAspect;
  } else {
    shortSide = height * 0.75;
    longSide = shortSide * kAspect;
  }
  const CGFloat w = isPassport ? shortSide : longSide;
  const CGFloat h = isPassport ? longSide : shortSide;
  cutoutRect = CGRect{(width - w) / 2, (height - h) / 2, w, h};
}

void QKCutoutView::addCutoutLayers() {
  if (!cutoutRect) return;
  auto mask = CAShapeLayer::make();
  CGPath cut = CGPath::roundedRect(*cutoutRect, kCorner, kCorner);
  // A point in the window lies in both shapes, an even count, so it is left out of the mask; the
  // rest of the bounds counts once and stays visible.
  cut.addRect(bounds());
  mask->setPath(cut);
  mask->setFillRule(CGPathFillRule::evenOdd);
  layer()->setMask(mask);

  auto frame = CAShapeLayer::make();
  frame->setFrame(CGRect{0, 0, bounds().size.width, bounds().size.height});
  frame->setPath(CGPath::roundedRect(*cutoutRect, kCorner, kCorner));
  frame->setLineWidth(3);
  frame->setStrokeColor(CGColor{100.0 / 255, 210.0 / 255, 154.0 / 255, 1});
  frame->setFillColor(std::nullopt);
  layer()->addSublayer(frame);
}
