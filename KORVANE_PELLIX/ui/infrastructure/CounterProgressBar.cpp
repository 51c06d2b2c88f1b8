/*
 * Restarts the ring's fill from empty at a call, which CustomTimer::tick makes once a second with
 * a one-second duration.
 */
#include "KORVANE_PELLIX/ui/infrastructure/CounterProgressBar.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAAnimation.h"

void CounterProgressBar::progressAnimation(std::optional<UIColor> color, double duration) {
  progressLayer->setStrokeColor(color.value_or(enableTextColor()).cgColor());
  auto fill = CABasicAnimation::make("strokeEnd");
  fill->setFromValue(CAValue(0.0));
  fill->setToValue(CAValue(1.0));
  fill->setDuration(duration);
  // The layer's own strokeEnd stays unchanged, so without these two settings the ring would drop
  // back at the end.
  fill->setFillMode(CAMediaTimingFillMode::forwards);
  fill->setRemovedOnCompletion(false);
  progressLayer->addAnimation(fill, std::string("progressAnim"));
}
