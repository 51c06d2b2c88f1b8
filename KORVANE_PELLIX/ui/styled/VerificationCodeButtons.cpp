/*
 * Styles the buttons inside `layoutSubviews`, so each pass applies colours, padding and corners
 * again from the current state and bounds. The segments let `UIButton` lay itself out first and
 * then override the result. `installLabel` is the shared step that puts a label into its button,
 * guarded by a flag each button owns. The third button class changes only the corner hook that the
 * second one's pass calls.
 */
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/ViewCorners.h"
#include "platform/quartzcore/CAGradientLayer.h"

namespace {

/// The label pinned to the four edges of its button, once.
void installLabel(UIButton& button, const std::shared_ptr<UILabelPadding_Center>& label, bool& installed) {
  // Runs before the early return and ahead of the constraints: a label still translating its
  // autoresizing mask would bring constraints that conflict with the four edges.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (installed) return;
  installed = true;
  // The label must be in the button's tree first, as Auto Layout needs a common ancestor to
  // activate constraints between two views.
  button.addSubview(label);
  NSLayoutConstraint::activate(edgesEqual(*label, button));
}

}  // namespace

void buttonVerifyCode::layoutSubviews() {
  UIButton::layoutSubviews();
  label->setNumberOfLines(1);
  label->setPadding({cgPadding, cgPadding, cgPadding, cgPadding});
  installLabel(*this, label, installed_);
  label->setBackgroundColor(UIColor::clear());
  label->fontStyle = appFont(AppFontKind::medium, 13);
  label->setSetTextColor(enableTextColor());
  label->setTextColor(enableTextColor());
  setBackgroundColor(UIColor::clear());
  auto title = titleLabel();
  title->setTextAlignment(NSTextAlignment::center);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // The mask follows the bounds of this pass; a segment that is not an end has none.
  if (buttonNum == 1)
    roundCorners(*this, UIRectCornerTopLeft | UIRectCornerBottomLeft, 5);
  else if (buttonNum == 3)
    roundCorners(*this, UIRectCornerTopRight | UIRectCornerBottomRight, 5);
  else if (layer()->mask())
    layer()->setMask(nullptr);
  setAdjustsImageWhenHighlighted(false);
  title->setHidden(true);
}

void buttonVerifyCode2::layoutSubviews() {
  UIButton::layoutSubviews();
  label->setPadding({5, 5, 5, 5});
  installLabel(*this, label, installed_);
  label->setBackgroundColor(UIColor::clear());
  setBackgroundColor(UIColor::clear());
  setTitleColor(enableTextColor(), UIControlStateNormal);
  setContentEdgeInsets({5, 5, 5, 5});
  auto title = titleLabel();
  title->setTextAlignment(NSTextAlignment::center);
  setContentMode(UIViewContentMode::center);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // Virtual call: nothing for this class itself, a new right-corner mask for `buttonVerifyCode3`.
  shapeCorners();
  title->setFont(appFont(AppFontKind::medium, 13));
  setAdjustsImageWhenHighlighted(false);
}

void buttonVerifyCode3::shapeCorners() { roundCorners(*this, UIRectCornerTopRight | UIRectCornerBottomRight, 5); }

// The gradient is the button's own layer instead of an added sublayer, so it needs no resizing
// when the button's bounds change.
std::shared_ptr<CALayer> CancelButton::makeBackingLayer() const { return CAGradientLayer::make(); }

void CancelButton::layoutSubviews() {
  // Not the button's own layout: only the frames its constraints give its subviews.
  UIView::layoutSubviews();
  // A pointer, so the disabled branch can switch colours without a copy; the objects behind both
  // references must outlive this pass.
  const UIColor* color = &enableTextColor();
  if (isEnabled()) {
    setTitleColor(enableTextColor(), UIControlStateNormal);
    layer()->setBorderColor(enableTextColor().cgColor());
    applyBrandBand(*this, backgroundFadeColors(), kBandStops40);
  } else {
    applyBrandBand(*this, backgroundFlatColors(), kBandStops40);
    color = &disableTextColor();
  }
  label->setSetTextColor(*color);
  label->setTextColor(*color);
  label->setPadding({5, 8, 5, 8});
  label->fontStyle = appFont(AppFontKind::medium, 12);
  installLabel(*this, label, installed_);
  layer()->setBorderWidth(1);
  layer()->setMasksToBounds(true);
  // Half the height makes the ends semicircles: a button 40 points high gets a radius of 20.
  // Reading it at each pass keeps the shape after a resize.
  layer()->setCornerRadius(bounds().size.height / 2);
}

void VerificationCodeView::layoutSubviews() {
  UIView::layoutSubviews();
  setBackgroundColor(vcCodeBgColor());
}
