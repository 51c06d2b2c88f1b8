/*
 * Paints a horizontal colour band on a view's own gradient layer; the shorter overloads only
 * choose the colours or the stops and end in the three-argument one.
 */
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIView.h"

void applyBrandBand(UIView& view, const std::vector<CGColor>& colors, const std::vector<float>& stops) {
  auto* gradient = dynamic_cast<CAGradientLayer*>(view.layer().get());
  if (!gradient) return;
  gradient->setColors(colors);
  if (!stops.empty()) gradient->setLocations(stops);
  // Unit coordinates: x runs from 0 to 1 at mid-height, so the colour changes only from left to
  // right.
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
}

void applyBrandBand(UIView& view, const std::vector<CGColor>& colors) { applyBrandBand(view, colors, kBandStops30); }

void applyBrandBand(UIView& view, bool enabled) {
  applyBrandBand(view, enabled ? enabledBandColors() : disabledBandColors());
}
