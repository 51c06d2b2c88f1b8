/*
 * Styles the gradient buttons of the settings menus. Fixed settings are made in awakeFromNib,
 * while whatever depends on the enabled state or the palette is chosen in layoutSubviews, so a
 * change of state reaches those colours with the next layout pass. The settings row also builds
 * its content in its first pass and guards that step with a flag. Both the row and the small
 * framed button hide the platform's title label; the row shows its text in a label of its own.
 */
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/quartzcore/CAGradientLayer.h"

// UIButtonContinue_Setting

void UIButtonContinue_Setting::awakeFromNib() {
  UIButton::awakeFromNib();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  imageViewForward->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The button's own image view keeps its mask: the button places it by frame, and a view taken
  // out of the mask with no constraints would have that frame undone at every pass.
  titleLabel()->setShadowColor(UIColor::clear());
  layer()->setShadowColor(UIColor::clear().cgColor());
  // Only a starting size: with the mask translation off, constraints decide the final frame.
  setFrame({0, 0, 200, 40});
  setBackgroundColor(mainBackgroundColor());
  titleLabel()->setFont(appFont(AppFontKind::medium, 14));
  imageView()->setContentMode(UIViewContentMode::scaleAspectFit);
  removeShadow(*this);
}

void UIButtonContinue_Setting::layoutSubviews() {
  const bool enabled = isEnabled();
  const UIColor& color = enabled ? enableTextColor() : disableTextColor();
  applyBrandBand(*this, enabled ? backgroundFadeColors() : backgroundFlatColors(), kBandStops30);
  // The chevron is asked for a new layout only when the state differs, so an ordinary pass does
  // not schedule further work.
  if (imageViewForward->isEnabled != enabled) {
    imageViewForward->isEnabled = enabled;
    imageViewForward->setNeedsLayout();
  }
  setTitleColor(color, UIControlStateNormal);
  setTintColor(color);
  label->setTextColor(color);
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::medium, 14));
  title->setTextAlignment(NSTextAlignment::left);
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::left);
  setContentEdgeInsets({10, 10, 10, 10});
  // The flag stays false across the base pass, so the second block below still runs in this same
  // pass. The parts must be subviews before their constraints are activated, because a constraint
  // needs both of its views in one hierarchy.
  if (!installed_) {
    addSubview(label);
    addSubview(imageViewForward);
  }
  UIButton::layoutSubviews();
  if (!installed_) {
    // Once: a new set every pass would pile up.
    installed_ = true;
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    imageViewForward->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(separator);
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The label is tied to the button's edges, not to the chevron, so it also covers the chevron's
    // area; the chevron was added later and lies in front. In a left-to-right row 300 points wide
    // the chevron spans 270 to 290.
    auto constraints = edgesEqual(*label, *this);
    constraints.insert(constraints.end(),
                       {
                           imageViewForward->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
                           imageViewForward->widthAnchor().constraintEqualToConstant(20),
                           imageViewForward->heightAnchor().constraintEqualToConstant(20),
                           imageViewForward->centerYAnchor().constraintEqualTo(centerYAnchor()),
                           separator->leadingAnchor().constraintEqualTo(leadingAnchor()),
                           separator->trailingAnchor().constraintEqualTo(trailingAnchor()),
                           separator->heightAnchor().constraintEqualToConstant(1),
                           separator->bottomAnchor().constraintEqualTo(bottomAnchor()),
                       });
    NSLayoutConstraint::activate(constraints);
  }
  separator->setBackgroundColor(enableTextColor());
  // The visible text is that of `label`. Hiding is repeated at each pass because the platform can
  // bring the title label back.
  title->setHidden(true);
}

// UIButton_Switch_Setting

void UIButton_Switch_Setting::awakeFromNib() {
  UIButton::awakeFromNib();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  removeShadow(*this);
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::medium, 14));
  // Follows the font, since the fit is measured with it.
  title->sizeToFit();
  title->setShadowColor(UIColor::clear());
}

void UIButton_Switch_Setting::layoutSubviews() {
  // Disabled, only the colours change: the stops stay those of the enabled band.
  if (isEnabled())
    applyBrandBand(*this, backgroundFadeColors(), kBandStops30);
  else
    applyBrandBand(*this, backgroundFlatColors(), {});
  UIButton::layoutSubviews();
  // Cuts the content off at the button's bounds; a masked layer also draws no shadow outside them.
  layer()->setMasksToBounds(true);
}

// LangButton

void LangButton::awakeFromNib() {
  UIButton::awakeFromNib();
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::medium, 14));
  title->setShadowColor(UIColor::clear());
  layer()->setShadowColor(UIColor::clear().cgColor());
  layer()->setMasksToBounds(true);
  setContentEdgeInsets({5, 10, 5, 10});
  title->setAdjustsFontSizeToFitWidth(true);
  title->setMinimumScaleFactor(0.1);
  layer()->setCornerRadius(5);
  layer()->setBorderWidth(1);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  title->setTextAlignment(NSTextAlignment::center);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setTintColor(enableTextColor());
  title->setHidden(true);
}

void LangButton::layoutSubviews() {
  applyBrandBand(*this, backgroundFadeColors(), kBandStops30);
  UIButton::layoutSubviews();
  // A layer takes a plain CGColor, which does not follow later changes of the palette, so the
  // border colour is read again at each pass.
  layer()->setBorderColor(enableTextColor().cgColor());
  setTitleColor(enableTextColor(), UIControlStateNormal);
  layer()->setCornerRadius(5);
  // The radius alone rounds the layer's background and border; the mask is what clips subviews and
  // sublayers to the curve.
  layer()->setMasksToBounds(true);
  // The platform shows a title label again whenever its title changes; this button never shows
  // one.
  if (auto title = titleLabel()) title->setHidden(true);
}
