/*
 * Backs the panel with a gradient layer and refills it on each layout pass with five equal
 * colours, so no gradation can show between them.
 */
#include "KORVANE_PELLIX/ui/infrastructure/VerifyCodeView.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "platform/quartzcore/CAGradientLayer.h"

std::shared_ptr<CALayer> VerifyCodeView::makeBackingLayer() const { return CAGradientLayer::make(); }

void VerifyCodeView::layoutSubviews() {
  const CGColor panel = mainBackgroundColor().withAlphaComponent(0.9).cgColor();
  applyBrandBand(*this, std::vector<CGColor>(5, panel));
  UIView::layoutSubviews();
}
