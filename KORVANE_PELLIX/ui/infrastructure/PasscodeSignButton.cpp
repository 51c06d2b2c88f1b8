/*
 * Draws a round PIN pad key whose look is recomputed from its height at each layout pass. The
 * owner fills iconView or label; layoutSubviews then adds whichever has content and pins it with
 * constraints. Highlighting changes only the title and background colours and leaves the layout
 * alone.
 */
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/quartzcore/CAGradientLayer.h"

std::shared_ptr<CALayer> PasscodeSignButton::makeBackingLayer() const { return CAGradientLayer::make(); }

void PasscodeSignButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  setTitleColor(enableTextColor(), UIControlStateHighlighted);
  setBackgroundColor(highlighted ? highlightColor() : mainBackgroundColor());
}

void PasscodeSignButton::awakeFromNib() {
  UIButton::awakeFromNib();
  setBackgroundColor(mainBackgroundColor());
}

void PasscodeSignButton::layoutSubviews() {
  // Half the height drives the other sizes: a key 60 points high gets a corner radius and font
  // size of 30 and a border of 1.5.
  const CGFloat half = bounds().size.height / 2;
  applyBrandBand(*this, /*enabled=*/true);
  removeShadow(*this);
  titleLabel()->setFont(appFont(AppFontKind::medium, half));
  layer()->setCornerRadius(half);
  setClipsToBounds(true);
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(half * 0.05);

  label->setSetTextColor(enableTextColor());
  label->setTextColor(enableTextColor());
  label->fontStyle = appFont(AppFontKind::medium, half);

  iconView->setTintColor(enableTextColor());
  // Layout runs many times, so the flag keeps the icon from being added and constrained again at
  // each pass. It is set only once an image exists, so an image assigned later is still picked up
  // by the next pass.
  if (iconView->image() && !iconPlaced_) {
    iconPlaced_ = true;
    addSubview(iconView);
    iconView->setContentMode(UIViewContentMode::scaleAspectFit);
    iconView->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        iconView->heightAnchor().constraintEqualTo(heightAnchor(), 0.55, 0),
        iconView->widthAnchor().constraintEqualTo(widthAnchor(), 0.55, 0),
        iconView->centerXAnchor().constraintEqualTo(centerXAnchor()),
        iconView->centerYAnchor().constraintEqualTo(centerYAnchor()),
    });
  }
  // The same single placement for the digit, which fills the whole key; an empty text does not use
  // up the flag.
  if (label->text() && !label->text()->empty() && !labelPlaced_) {
    labelPlaced_ = true;
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->trailingAnchor().constraintEqualTo(trailingAnchor()),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
  }
  setTranslatesAutoresizingMaskIntoConstraints(false);
  UIButton::layoutSubviews();
  // The button's own title is hidden after the base class has laid it out, since label and
  // iconView show the content.
  titleLabel()->setHidden(true);
}
