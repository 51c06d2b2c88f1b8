#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIView.h"

void applyBrandBand(UIView& view, const std::vector<CGColor>& colors) {
  auto* gradient = dynamic_cast<CAGradientLayer*>(view.layer().get());
  if (!gradient) return;
  gradient->setColors(colors);
  gradient->setLocations({0, 0.3f, 0.5f, 0.7f, 1});
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
}

void applyBrandBand(UIView& view, bool enabled) {
  applyBrandBand(view, enabled ? enabledBandColors() : disabledBandColors());
}
