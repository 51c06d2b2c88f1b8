/*
 * The view is backed by a gradient layer, and each layout pass applies the brand band's colours
 * and stops to the view before the base class lays out.
 */
#include "KORVANE_PELLIX/pkisim/gradientUICellBackgroundView.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIColor.h"

std::shared_ptr<CALayer> gradientUICellBackgroundView::makeBackingLayer() const { return CAGradientLayer::make(); }

void gradientUICellBackgroundView::awakeFromNib() {
  UIView::awakeFromNib();
  setBackgroundColor(UIColor::clear());
}

void gradientUICellBackgroundView::layoutSubviews() {
  applyBrandBand(*this, enabledBandColors(), kBandStops40);
  UIView::layoutSubviews();
}
