/*
 * A pill button made of a left icon column, a scrolling title and a right icon column, laid over
 * its own gradient layer. Each layout pass ends in `setupView`, which builds the parts once and
 * then applies the title settings, colours, images and right icon size for the current enabled
 * state and `isContinue`. The row installer and the title settings are free functions that get
 * their views as arguments, so they don't depend on this class.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "platform/quartzcore/CAGradientLayer.h"

namespace {

// Skips a missing constraint and an unchanged value, so that repeated layout passes don't touch
// the constraints for nothing.
void setSize(const std::shared_ptr<NSLayoutConstraint>& constraint, CGFloat size) {
  if (constraint && constraint->constant() != size) constraint->setConstant(size);
}

}  // namespace

// An image object without a bitmap, at scale 1: the image fields start non-null yet draw nothing.
std::shared_ptr<UIImage> ContinueButton::emptyImage() {
  return std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::up);
}

// `applyBrandBand` paints only a view backed by a gradient layer; with a plain layer it would
// return at once and the pill would have no band.
std::shared_ptr<CALayer> ContinueButton::makeBackingLayer() const { return CAGradientLayer::make(); }

void ContinueButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  // Touches stay allowed during the 0.25 s fade, and a new fade starts from the state on screen,
  // so a quick press and release turns back from the opacity reached instead of jumping.
  UIView::animate(0.25, 0, UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
                  [this, highlighted] {
                    setAlpha(highlighted ? 0.5 : 1);
                    setBackgroundColor(highlighted ? enableTextColor() : UIColor::clear());
                  });
}

void ContinueButton::awakeFromNib() {
  UIButton::awakeFromNib();
  // The parts already exist here, as the field initialisers make them, even though they join the
  // button only in `build`. Clear backgrounds let the band behind them show.
  for (UIView* view :
       {static_cast<UIView*>(this), static_cast<UIView*>(stackView.get()), static_cast<UIView*>(leftImage.get()),
        static_cast<UIView*>(rightImage.get()), static_cast<UIView*>(label.get()), leftView.get(), rightView.get()})
    view->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::center);
  label->setFont(appFont(AppFontKind::medium, 13));
  leftImage->setContentMode(UIViewContentMode::scaleAspectFit);
  rightImage->setContentMode(UIViewContentMode::scaleAspectFit);
  leftView->setClipsToBounds(true);
  rightView->setClipsToBounds(true);
}

void ContinueButton::layoutSubviews() {
  UIButton::layoutSubviews();
  layer()->setBorderWidth(1.5);
  // The text shown is that of `label`, so the button's built-in title is hidden here and emptied
  // below for each listed state.
  titleLabel()->setHidden(true);
  // Half the height gives fully round ends: 17.5 at the fixed height of 35.
  layer()->setCornerRadius(bounds().size.height / 2);
  setClipsToBounds(true);
  for (unsigned state :
       {unsigned(UIControlStateNormal), unsigned(UIControlStateHighlighted), unsigned(UIControlStateDisabled),
        unsigned(UIControlStateSelected), unsigned(UIControlStateFocused), unsigned(UIControlStateApplication),
        unsigned(UIControlStateReserved)})
    setTitle(std::string(), state);
  setupView();
}

void installIconTitleRow(UIButton& button, const std::shared_ptr<UIStackView>& stack,
                         const std::shared_ptr<UIView>& leftView, const std::shared_ptr<MarqueeLabel>& label,
                         const std::shared_ptr<UIView>& rightView, const std::shared_ptr<UIImageView>& leftImage,
                         const std::shared_ptr<UIImageView>& rightImage, CGFloat leftSide) {
  // The views are nested before any constraint between them is activated, because Auto Layout
  // needs a common ancestor for both sides. Call this once for each button: a second call would
  // activate the whole set of constraints again.
  button.addSubview(stack);
  stack->addArrangedSubview(leftView);
  stack->addArrangedSubview(label);
  stack->addArrangedSubview(rightView);
  leftView->addSubview(leftImage);
  rightView->addSubview(rightImage);

  // With no spacing, the title gets the width the columns leave: in a button 300 wide, 300 - 2 *
  // 10 - 2 * 35 = 210 points.
  stack->setDistribution(UIStackViewDistribution::fill);
  stack->setAlignment(UIStackViewAlignment::fill);
  stack->setAxis(NSLayoutConstraintAxis::horizontal);
  stack->setSpacing(0);
  stack->setUserInteractionEnabled(false);
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      stack->leadingAnchor().constraintEqualTo(button.leadingAnchor(), 10),
      stack->trailingAnchor().constraintEqualTo(button.trailingAnchor(), -10),
      stack->topAnchor().constraintEqualTo(button.topAnchor()),
      stack->bottomAnchor().constraintEqualTo(button.bottomAnchor()),
  });
  for (const auto& column : {leftView, rightView}) {
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    column->widthAnchor().constraintEqualToConstant(35)->setActive(true);
    column->setClipsToBounds(true);
  }
  for (const auto& image : {leftImage, rightImage}) {
    image->setUserInteractionEnabled(false);
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  // The right image gets a position but no size here; the caller has to add its width and height,
  // as `build` does.
  NSLayoutConstraint::activate({
      leftImage->widthAnchor().constraintEqualToConstant(leftSide),
      leftImage->heightAnchor().constraintEqualToConstant(leftSide),
      leftImage->centerYAnchor().constraintEqualTo(leftView->centerYAnchor()),
      leftImage->leadingAnchor().constraintEqualTo(leftView->leadingAnchor()),
      rightImage->centerYAnchor().constraintEqualTo(rightView->centerYAnchor()),
      rightImage->trailingAnchor().constraintEqualTo(rightView->trailingAnchor()),
  });
}

void applyPillTitleScrolling(MarqueeLabel& label) {
  label.setFont(appFont(AppFontKind::medium, 13));
  label.setNumberOfLines(1);
  label.setLabelize(false);
  label.setHoldScrolling(false);
  label.setTapToScroll(false);
  label.setAnimationDelay(0);
  label.setSpeed(MarqueeLabel::SpeedLimit::rate(35));
  label.setTrailingBuffer(50);
}

// Run once, from `setupView`; another run would repeat the height, row and image constraints.
void ContinueButton::build() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  heightAnchor().constraintEqualToConstant(35)->setActive(true);
  installIconTitleRow(*this, stackView, leftView, label, rightView, leftImage, rightImage, 28);
  // These two constraints are kept because `setupView` changes their constants later; 20 is only
  // the starting size.
  rightImageWidth_ = rightImage->widthAnchor().constraintEqualToConstant(20);
  rightImageHeight_ = rightImage->heightAnchor().constraintEqualToConstant(20);
  NSLayoutConstraint::activate({rightImageWidth_, rightImageHeight_});
}

void ContinueButton::setupView() {
  // The flag is set before building, so a nested call during `build` would not build a second
  // time.
  if (!built_) {
    built_ = true;
    build();
  }
  applyPillTitleScrolling(*label);

  bool enabled = isEnabled();
  if (enabled)
    applyEnabledStyle();
  else
    applyDisabledStyle();

  // The chevron is 20 points square, a screen's own right image 25. With `isContinue` false the
  // first pass moves both constants from 20 to 25, and later passes write nothing.
  CGFloat side = isContinue ? 20 : 25;
  setSize(rightImageWidth_, side);
  setSize(rightImageHeight_, side);
  // This has to follow the style call above, which has just put in `right_image_enable` or
  // `right_image_disable`; with `isContinue` true the chevron replaces that image.
  if (isContinue)
    rightImage->setImage(editionImage(enabled ? "right-chevron-enable" : "right-chevron-disable"));
  else
    rightImage->setImage(enabled ? right_image_enable : right_image_disable);
}

// Called on its own, this shows `right_image_enable` even when `isContinue` is true, until
// `setupView` next puts the chevron back.
void ContinueButton::applyEnabledStyle() {
  label->setTextColor(enableTextColor());
  leftImage->setImage(left_image_enabel);
  rightImage->setImage(right_image_enable);
  layer()->setBorderColor(enableTextColor().cgColor());
  applyBrandBand(*this, /*enabled=*/true);
}

void ContinueButton::applyDisabledStyle() {
  label->setTextColor(disableTextColor());
  leftImage->setImage(left_image_disable);
  rightImage->setImage(right_image_disable);
  layer()->setBorderColor(disableTextColor().cgColor());
  setTintColor(disableTextColor());
  applyBrandBand(*this, /*enabled=*/false);
}
