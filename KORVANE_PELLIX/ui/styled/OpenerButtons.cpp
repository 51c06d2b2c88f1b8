/*
 * Lays out four custom buttons: two that open a dropdown, a tab button with a counter, and a round
 * button for the PIN. Each sets its colours, fonts and images again at every layout pass, so a
 * change of the enabled state shows after the next pass. Constraints, by contrast, are added in
 * the first pass only, guarded by `installed_`. The first three draw their texts and icons in
 * subviews of their own rather than through the button's built-in title and image.
 */
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIDevice.h"

// ButtonShowDropdown

void ButtonShowDropdown::layoutSubviews() {
  UIButton::layoutSubviews();
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::left);
  setBackgroundColor(UIColor::white());
  layer()->setCornerRadius(5);
  layer()->setMasksToBounds(true);
  layer()->setBorderWidth(1);
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::regular, 14));
  // When the asset is missing, the image already in place is kept.
  if (auto arrow = editionImage("dropdown")) rightImage->setImage(arrow);
  label->setFont(appFont(AppFontKind::regular, 14));
  label->setBackgroundColor(UIColor::clear());
  // The button's own title would show through beneath `label`, which covers the same area and
  // carries the visible text.
  title->setHidden(true);
  // Layout passes repeat, and every run of this block would add another set of constraints, so the
  // flag lets it run once.
  if (!installed_) {
    installed_ = true;
    addSubview(rightImage);
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    rightImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    // In a button 200 wide the label spans 0 to 170 and the arrow ends at 190. The arrow has no
    // width constraint, so its width comes from its image.
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->trailingAnchor().constraintEqualTo(trailingAnchor(), -30),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
        rightImage->topAnchor().constraintEqualTo(topAnchor()),
        rightImage->bottomAnchor().constraintEqualTo(bottomAnchor()),
        rightImage->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
    });
  }
  setTitleColor(enableTextColor(), UIControlStateNormal);
  setTitleColor(disableTextColor(), UIControlStateDisabled);
  // The state is read once per pass, so border, text and arrow cannot disagree.
  const UIColor& color = isEnabled() ? enableTextColor() : disableTextColor();
  layer()->setBorderColor(color.cgColor());
  label->color = color;
  label->setTextColor(color);
  rightImage->setTintColor(color);
}

// UIButtonOpenDropdown

void UIButtonOpenDropdown::awakeFromNib() {
  UIButton::awakeFromNib();
  rightImage->setBackgroundColor(UIColor::clear());
  setBackgroundColor(UIColor::clear());
}

void UIButtonOpenDropdown::layoutSubviews() {
  UIButton::layoutSubviews();
  const bool enabled = isEnabled();
  const UIColor& color = enabled ? enableTextColor() : disableTextColor();
  // Colours and chevron artwork are both chosen by the same `enabled` value; the stops are the
  // same in either state.
  applyBrandBand(*this, enabled ? enabledBandColors() : disabledBandColors(), kBandStops30);
  rightImage->setImage(enabled ? right_enable_img : right_disable_img);
  setTintColor(color);
  layer()->setBorderColor(color.cgColor());
  label->setTextColor(color);
  if (!installed_) {
    installed_ = true;
    addSubview(label);
    addSubview(rightImage);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    rightImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The label ends where the chevron begins: in a button 200 wide the chevron takes 165 to 190
    // and the label 0 to 165. Both must already be subviews when these are activated.
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
        rightImage->widthAnchor().constraintEqualToConstant(25),
        rightImage->heightAnchor().constraintEqualToConstant(25),
        rightImage->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
        rightImage->centerYAnchor().constraintEqualTo(centerYAnchor()),
        label->trailingAnchor().constraintEqualTo(rightImage->leadingAnchor()),
    });
  }
  layer()->setMasksToBounds(true);
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(5);
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::medium, 14));
  title->setTextAlignment(NSTextAlignment::left);
  // The visible text is in `label`; the built-in title stays hidden so that the two do not
  // overlap.
  title->setHidden(true);
}

// InboxButton

std::shared_ptr<CALayer> InboxButton::makeBackingLayer() const { return CAGradientLayer::make(); }

void InboxButton::awakeFromNib() {
  UIButton::awakeFromNib();
  // The counter reads zero until the host gives it a number.
  number_transaction->setText("0");
  setAdjustsImageWhenHighlighted(false);
  setAdjustsImageWhenDisabled(false);
  layer()->setShadowColor(UIColor::clear().cgColor());
  layer()->setMasksToBounds(true);
  setClipsToBounds(true);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setTitleColor(UIColor::white(), UIControlStateNormal);
  setTintColor(enableTextColor());
}

void InboxButton::layoutSubviews() {
  // Constraints place these parts, so their autoresizing masks must not add constraints too. The
  // casts give the list one element type.
  for (UIView* part : {static_cast<UIView*>(label_center.get()), static_cast<UIView*>(image_center.get()),
                       number_view.get(), static_cast<UIView*>(number_transaction.get())})
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
  label_center->setFont(appFont(AppFontKind::medium, 10));
  // The icon is drawn as a template, so the tint paints it.
  auto shown = image_center->image();
  // The background colour serves as the selection state: the host marks the tab by setting the bar
  // colour or the main background. With any other colour, or none, the icon stays the one set
  // before and the text colour is left alone. Should the two colours be equal, the first branch
  // wins and the tab counts as not chosen.
  const auto& background = backgroundColor();
  if (background && *background == navBarColor()) {
    // The tab not chosen lies on the bar colour, which is near white.
    label_center->setTextColor(enableTextColor());
    shown = img_unselected;
  } else if (background && *background == mainBackgroundColor()) {
    label_center->setTextColor(enableTextColor());
    shown = img_selected;
  }
  image_center->setImage(icon_.of(shown));
  // A disabled button gets five equal colours, which make a flat dark grey instead of a gradient.
  if (isEnabled())
    applyBrandBand(*this, enabledBandColors(), kBandStops40);
  else
    applyBrandBand(*this, std::vector<CGColor>(5, UIColor::darkGray().cgColor()), {});
  number_view->setBackgroundColor(UIColor::white());
  number_view->layer()->setCornerRadius(5);
  number_view->setClipsToBounds(true);
  if (!installed_) {
    installed_ = true;
    addSubview(image_center);
    addSubview(label_center);
    addSubview(number_view);
    number_view->addSubview(number_transaction);
    // The title rests on the icon; a second, 5-point gap between them could not hold as well.
    auto constraints = edgesEqual(*number_transaction, *number_view);
    // The counter is centred on the icon's upper right corner. In a button 80 wide the icon spans
    // 25 to 55 and starts at 15, so the counter's centre is at (55, 15) and the title fills the
    // height from 45 down. The counter's view has no size of its own here; it takes that of the
    // number inside it.
    constraints.insert(constraints.end(),
                       {
                           label_center->centerXAnchor().constraintEqualTo(centerXAnchor()),
                           label_center->bottomAnchor().constraintEqualTo(bottomAnchor()),
                           label_center->leadingAnchor().constraintEqualTo(leadingAnchor()),
                           label_center->trailingAnchor().constraintEqualTo(trailingAnchor()),
                           label_center->topAnchor().constraintEqualTo(image_center->bottomAnchor()),
                           image_center->widthAnchor().constraintEqualToConstant(30),
                           image_center->heightAnchor().constraintEqualToConstant(30),
                           image_center->centerXAnchor().constraintEqualTo(centerXAnchor()),
                           image_center->topAnchor().constraintEqualTo(topAnchor(), 15),
                           number_view->centerXAnchor().constraintEqualTo(image_center->rightAnchor()),
                           number_view->centerYAnchor().constraintEqualTo(image_center->topAnchor()),
                       });
    NSLayoutConstraint::activate(constraints);
  }
  layer()->setMasksToBounds(true);
  // The base layout comes last here, unlike in the other buttons, so that even the first pass runs
  // it with the subviews and constraints in place.
  UIButton::layoutSubviews();
  setAdjustsImageWhenHighlighted(false);
  setAdjustsImageWhenDisabled(false);
  setTitleEdgeInsets({5, 5, 0, 5});
}

// TouchToPin

void TouchToPin::layoutSubviews() {
  UIButton::layoutSubviews();
  // A required asset without the edition prefix; drawn as a template in the enable colour.
  setImage(icon_.of(UIImage::named("confirm-pin-30-light")), UIControlStateNormal);
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(2);
  imageView()->setTintColor(enableTextColor());
  // Half the height makes a circle when the sides are equal: 20 for a side of 40. The radius
  // follows the current bounds, so a pass with a new height corrects it.
  layer()->setCornerRadius(bounds().size.height / 2);
  layer()->setMasksToBounds(true);
  if (!installed_) {
    installed_ = true;
    setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto idiom = UIDevice::current().userInterfaceIdiom();
    // On other kinds of device no size is fixed, and the surrounding layout decides it.
    if (idiom == UIUserInterfaceIdiom::phone || idiom == UIUserInterfaceIdiom::pad) {
      const CGFloat side = idiom == UIUserInterfaceIdiom::phone ? 40 : 80;
      NSLayoutConstraint::activate(
          {widthAnchor().constraintEqualToConstant(side), heightAnchor().constraintEqualToConstant(side)});
    }
  }
  // The margin of 8 on each side leaves the icon 24 points of a 40-point button, or 64 of an
  // 80-point one.
  setImageEdgeInsets({8, 8, 8, 8});
}
