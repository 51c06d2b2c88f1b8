/*
 * Renews the rounded mask and the tints on each layout pass, since the mask is cut from the
 * current bounds.
 */
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CGPath.h"

void CustomProgressBar::layoutSubviews() {
  UIProgressView::layoutSubviews();
  auto mask = CAShapeLayer::make();
  mask->setFrame(bounds());
  mask->setPath(CGPath::roundedRect(bounds(), 4, 4));
  layer()->setMask(mask);
  setTrackTintColor(enableTextColor());
  // At 0 the progress tint equals the track's, so the bar shows one colour.
  setProgressTintColor(progress() != 0 ? highlightColor() : enableTextColor());
  setTranslatesAutoresizingMaskIntoConstraints(false);
}
