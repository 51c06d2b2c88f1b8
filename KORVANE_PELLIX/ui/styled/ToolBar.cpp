/*
 * Styles the picker bar, its buttons and a gradient row background during layout, reapplying the
 * looks on each pass so that a changed flag takes effect at the next one.
 */
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/quartzcore/CAGradientLayer.h"

void ToolBarButton::layoutSubviews() {
  UIButton::layoutSubviews();
  setBackgroundColor(UIColor::clear());
  if (!installed_) {
    installed_ = true;
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Both side constraints are kept because their constants change with `isLeftBarButton`; the
    // top and bottom ones never do.
    leading_ = label->leadingAnchor().constraintEqualTo(leadingAnchor());
    trailing_ = label->trailingAnchor().constraintEqualTo(trailingAnchor());
    NSLayoutConstraint::activate({leading_, trailing_, label->topAnchor().constraintEqualTo(topAnchor()),
                                  label->bottomAnchor().constraintEqualTo(bottomAnchor())});
  }
  // The button's own title is hidden because `label` draws the text in its place.
  titleLabel()->setHidden(true);
  label->setTextAlignment(isLeftBarButton ? NSTextAlignment::left : NSTextAlignment::right);
  leading_->setConstant(isLeftBarButton ? 20 : 0);
  // Negative because a trailing constant counts outwards: -20 ends the label 20 points inside the
  // button.
  trailing_->setConstant(isLeftBarButton ? 0 : -20);
  label->setBackgroundColor(UIColor::clear());
  label->setTextColor(enableTextColor());
  label->setFont(appFont(AppFontKind::medium, 14));
}

void CustomToolBar::layoutSubviews() {
  UIView::layoutSubviews();
  setBackgroundColor(UIColor::lightGray().withAlphaComponent(0.3));
}

std::shared_ptr<CALayer> UIViewRow::makeBackingLayer() const { return CAGradientLayer::make(); }

void UIViewRow::layoutSubviews() {
  // The band is painted on the gradient layer that makeBackingLayer supplies, so the background
  // colour is cleared afterwards.
  applyBrandBand(*this, backgroundFadeColors(), kBandStops30);
  UIView::layoutSubviews();
  setBackgroundColor(UIColor::clear());
}
