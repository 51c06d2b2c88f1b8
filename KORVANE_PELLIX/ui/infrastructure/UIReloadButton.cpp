/*
 * Draws a pill-shaped button that switches between a resend image and a countdown ring, with its
 * own label in place of the built-in title. awakeFromNib gives it a disabled starting state;
 * layoutSubviews then adds the child views once and renews image, tints and band from isEnabled
 * and isSendOTP on each pass. showCountdown and showResendState change visibility and the enabled
 * flag, so the tints follow at the next layout pass.
 */
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "platform/quartzcore/CAGradientLayer.h"

// The backing layer is itself a gradient layer, so it takes the button's size without separate
// resizing.
std::shared_ptr<CALayer> UIReloadButton::makeBackingLayer() const { return CAGradientLayer::make(); }

// Decides from its own flag alone, as setSelected does, so the background follows whichever of the
// two was called last.
void UIReloadButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  setBackgroundColor(highlighted ? highlightColor() : mainBackgroundColor());
}

void UIReloadButton::setSelected(bool selected) {
  UIButton::setSelected(selected);
  setBackgroundColor(selected ? highlightColor() : mainBackgroundColor());
}

void UIReloadButton::awakeFromNib() {
  UIButton::awakeFromNib();
  setEnabled(false);
  progressBar->setHidden(true);
  progressBar->setTranslatesAutoresizingMaskIntoConstraints(false);
  progressBar->setTintColor(disableTextColor());
  numberDelay->setFont(appFont(AppFontKind::regular, 10));
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(1);
  // The frame must be set before the radius, which is half its height: 35 gives 17.5, a
  // half-circle at each end.
  setFrame({0, 0, 200, 35});
  layer()->setCornerRadius(frame().size.height / 2);
  auto title = titleLabel();
  title->setShadowColor(std::nullopt);
  title->setFont(appFont(AppFontKind::medium, 14));
  title->setTextAlignment(NSTextAlignment::center);
  title->setTextColor(enableTextColor());
  title->setAdjustsFontSizeToFitWidth(true);
  title->setHidden(true);
  layer()->setShadowColor(std::nullopt);
  setClipsToBounds(true);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setTintColor(enableTextColor());
}

void UIReloadButton::setupImageView(const std::shared_ptr<UIImageView>& imageView) {
  imageView->setContentMode(UIViewContentMode::scaleAspectFit);
  imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  imageView->setBackgroundColor(UIColor::clear());
  // layoutSubviews calls this on every pass; the flag keeps the view and its constraints from
  // being added again.
  if (imagePlaced_) return;
  imagePlaced_ = true;
  addSubview(imageView);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      imageView->widthAnchor().constraintEqualToConstant(25),
      imageView->heightAnchor().constraintEqualToConstant(25),
      imageView->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
      imageView->centerYAnchor().constraintEqualTo(centerYAnchor()),
  });
}

void UIReloadButton::layoutSubviews() {
  label->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::center);
  label->setNumberOfLines(1);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setFont(appFont(AppFontKind::medium, 13));
  if (!labelPlaced_) addSubview(label);
  setClipsToBounds(true);

  setupImageView(imgResend);

  const bool enabled = isEnabled();
  const UIColor& tint = enabled ? enableTextColor() : disableTextColor();
  imgResend->setImage(UIImage::named(isSendOTP ? (enabled ? "send-message-enabled" : "send-message-disabled")
                                               : (enabled ? "reload-enable" : "reload-disable")));
  imgResend->setTintColor(tint);
  label->setTextColor(tint);
  layer()->setBorderColor(tint.cgColor());
  setTitleColor(tint, UIControlStateNormal);
  applyBrandBand(*this, enabled);

  if (!ringPlaced_) {
    ringPlaced_ = true;
    addSubview(progressBar);
    progressBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    progressBar->addSubview(numberDelay);
    numberDelay->setTranslatesAutoresizingMaskIntoConstraints(false);
    ringCentred_ = progressBar->centerXAnchor().constraintEqualTo(centerXAnchor());
    ringTrailing_ = progressBar->trailingAnchor().constraintEqualTo(trailingAnchor(), -10);
    NSLayoutConstraint::activate({
        progressBar->widthAnchor().constraintEqualToConstant(25),
        progressBar->heightAnchor().constraintEqualToConstant(25),
        progressBar->centerYAnchor().constraintEqualTo(centerYAnchor()),
        numberDelay->leadingAnchor().constraintEqualTo(progressBar->leadingAnchor(), 2),
        numberDelay->trailingAnchor().constraintEqualTo(progressBar->trailingAnchor(), -2),
        numberDelay->topAnchor().constraintEqualTo(progressBar->topAnchor(), 2),
        numberDelay->bottomAnchor().constraintEqualTo(progressBar->bottomAnchor(), -2),
    });
  }
  // Where the image sits, unless the button shows no text.
  const bool centred = label->isHidden();
  // The two constraints exclude each other: the ring is centred while the label is hidden and sits
  // at the trailing edge otherwise. Each is touched only when its state differs, so a steady
  // layout pass changes neither.
  if (ringCentred_->isActive() != centred) ringCentred_->setActive(centred);
  if (ringTrailing_->isActive() == centred) ringTrailing_->setActive(!centred);
  numberDelay->setTextColor(enableTextColor());
  numberDelay->setTextAlignment(NSTextAlignment::center);
  numberDelay->setAdjustsFontSizeToFitWidth(true);

  UIButton::layoutSubviews();
  // Taken from the current bounds after the superclass has laid out, so the ends stay round at
  // another height.
  layer()->setCornerRadius(bounds().size.height / 2);
  setClipsToBounds(true);

  if (!labelPlaced_) {
    labelPlaced_ = true;
    // The image is 25 points wide and 10 from the trailing edge, which takes up 35, so an inset of
    // 40 leaves 5 points between it and the text. The equal leading inset keeps the text centred
    // in the button.
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor(), 40),
        label->trailingAnchor().constraintEqualTo(trailingAnchor(), -40),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
  }
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::medium, 14));
  title->setHidden(true);
}

// Prepares the ring's path before the ring is revealed. The number's text is not set here.
void UIReloadButton::showCountdown() {
  progressBar->createCircularPath();
  setEnabled(false);
  imgResend->setHidden(true);
  progressBar->setHidden(false);
  numberDelay->setHidden(false);
}

void UIReloadButton::showResendState() {
  // Emptied as well as hidden, since showCountdown reveals the number without setting it and could
  // otherwise show the last count.
  numberDelay->setText(std::string());
  numberDelay->setHidden(true);
  imgResend->setHidden(false);
  progressBar->setHidden(true);
  setEnabled(true);
}

// Takes the ring's two layers out and returns the stroke to the main background colour. Visibility
// and the enabled flag stay as they are.
void UIReloadButton::clearRing() {
  progressBar->layer()->removeAllAnimations();
  progressBar->circleLayer->removeFromSuperlayer();
  progressBar->progressLayer->removeFromSuperlayer();
  progressBar->progressLayer->setStrokeColor(mainBackgroundColor().cgColor());
}
