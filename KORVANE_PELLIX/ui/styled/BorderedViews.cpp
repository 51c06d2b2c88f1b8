/*
 * Applies borders, colours and a gradient at each layout pass, after the platform's own layout, so
 * the radius that depends on height follows a resize.
 */
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"

void BorderUIView::layoutSubviews() {
  UIView::layoutSubviews();
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(10);
  layer()->setMasksToBounds(true);
}

void LineView::layoutSubviews() {
  UIView::layoutSubviews();
  setBackgroundColor(enableTextColor());
}

std::shared_ptr<CALayer> GradientBlurView::makeBackingLayer() const { return CAGradientLayer::make(); }

void GradientBlurView::layoutSubviews() {
  UIView::layoutSubviews();
  if (auto* gradient = dynamic_cast<CAGradientLayer*>(layer().get())) {
    const auto white = UIColor::white().cgColor();
    gradient->setColors({white.copyWithAlpha(0.5), white.copyWithAlpha(0.7), white.copyWithAlpha(1),
                         white.copyWithAlpha(0.7), white.copyWithAlpha(0.5)});
    // Each stop pairs with the colour at the same index: alpha 0.7 at 0.3, full white at the
    // centre.
    gradient->setLocations({0, 0.3f, 0.5f, 0.7f, 1});
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
  }
  // A view 40 points high gets radius 20.
  layer()->setCornerRadius(bounds().size.height / 2);
}
