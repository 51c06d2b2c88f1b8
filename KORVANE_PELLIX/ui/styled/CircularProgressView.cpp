/*
 * Builds the two concentric stroke layers of a progress ring. Both creation paths end in
 * `createCircularPath`, which centres the ring in the bounds of that moment; a later resize does
 * not move it.
 */
#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CGPath.h"

#include <numbers>

void CircularProgressView::initWithFrame(CGRect) {
  // While the coder path runs, the ring waits: `initWithCoder` builds it once the base class has
  // returned.
  if (decoding_) return UIView::initWithFrame({});
  UIView::initWithFrame({0, 0, 50, 50});
  createCircularPath();
}

bool CircularProgressView::initWithCoder(NSCoder& coder) {
  decoding_ = true;
  bool made = UIView::initWithCoder(coder);
  decoding_ = false;
  if (!made) return false;
  createCircularPath();
  return true;
}

void CircularProgressView::createCircularPath() {
  CGPath ring;
  // From -π/2 to 3π/2 is one full turn starting at the top, so a stroke end of 0.5 reaches the
  // bottom.
  ring.addArc({bounds().size.width / 2, bounds().size.height / 2}, 12, -std::numbers::pi / 2, 3 * std::numbers::pi / 2,
              /*clockwise=*/true);
  circleLayer->setPath(ring);
  circleLayer->setFillColor(UIColor::clear().cgColor());
  circleLayer->setLineCap(CGLineCap::round);
  circleLayer->setLineWidth(0);
  circleLayer->setStrokeColor(UIColor::black().cgColor());
  progressLayer->setPath(ring);
  progressLayer->setFillColor(UIColor::clear().cgColor());
  progressLayer->setLineCap(CGLineCap::round);
  progressLayer->setLineWidth(3);
  progressLayer->setStrokeEnd(0);
  progressLayer->setStrokeColor(mainBackgroundColor().cgColor());
  layer()->addSublayer(circleLayer);
  layer()->addSublayer(progressLayer);
}
