/*
 * Draws a toggle and runs its animation. A touch goes to `animate`, which changes `isOn` at once
 * and raises `isAnimating`; the spring then moves the views through `updateStateAppearance`, and
 * its completion lowers the flag and sends the event. The layout pass computes `onPoint` and
 * `offPoint`, which the animation only reads, so a pass has to come before the first toggle.
 * Setters store their value and then lay out, rebuild or write straight to the view concerned.
 */
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/WeakSelf.h"

#include <algorithm>

namespace {
// Values out of range become the maximum, not the nearest limit: -0.1 and 0.8 both give 0.5, while
// 0.3 stays and 0 keeps square corners.
CGFloat clampedFraction(CGFloat value) { return value < 0 || value > 0.5 ? 0.5 : value; }
}  // namespace

void CustomSwitch::initWithFrame(CGRect frame) {
  UIControl::initWithFrame(frame);
  rebuildSubviews();
}

bool CustomSwitch::beginTracking(const UITouch& touch) {
  UIControl::beginTracking(touch);
  animate();
  // The toggle has already started by now; true only lets the control go on tracking the touch.
  return true;
}

void CustomSwitch::setPadding(CGFloat padding) {
  padding_ = padding;
  layoutSubviews();
}

// Hosts assign the colours at every layout pass: an equal one must not rebuild.
void CustomSwitch::rebuildWithColor(UIColor& field, const UIColor& color) {
  if (color == field) return;
  // `field` refers to the member the setter passed in. It must be assigned before the rebuild,
  // which reads that member to colour the track and thumb.
  field = color;
  rebuildSubviews();
}

void CustomSwitch::setOnTintColor(const UIColor& color) { rebuildWithColor(onTintColor_, color); }
void CustomSwitch::setOffTintColor(const UIColor& color) { rebuildWithColor(offTintColor_, color); }
void CustomSwitch::setThumbTintOnColor(const UIColor& color) { rebuildWithColor(thumbTintOnColor_, color); }
void CustomSwitch::setThumbTintOffColor(const UIColor& color) { rebuildWithColor(thumbTintOffColor_, color); }

void CustomSwitch::setCornerRadius(CGFloat fraction) {
  privateCornerRadius_ = clampedFraction(fraction);
  layoutSubviews();
}

void CustomSwitch::setThumbCornerRadius(CGFloat fraction) {
  privateThumbCornerRadius_ = clampedFraction(fraction);
  layoutSubviews();
}

void CustomSwitch::setThumbSize(CGSize size) {
  thumbSize_ = size;
  layoutSubviews();
}

void CustomSwitch::setThumbImage(std::shared_ptr<UIImage> image) {
  thumbImage_ = std::move(image);
  if (thumbImage_) thumbView->thumbImageView->setImage(thumbImage_);
}

void CustomSwitch::setOnImage(std::shared_ptr<UIImage> image) {
  onImage_ = std::move(image);
  // A null image clears the picture. Since both placing methods need the pair, the other image
  // then stays where it was.
  onImageView->setImage(onImage_);
  layoutSubviews();
}

void CustomSwitch::setOffImage(std::shared_ptr<UIImage> image) {
  offImage_ = std::move(image);
  offImageView->setImage(offImage_);
  layoutSubviews();
}

void CustomSwitch::setThumbShadowColor(const UIColor& color) {
  thumbShadowColor_ = color;
  thumbView->layer()->setShadowColor(color.cgColor());
}

void CustomSwitch::setThumbShadowOffset(CGSize offset) {
  thumbShadowOffset_ = offset;
  thumbView->layer()->setShadowOffset(offset);
}

void CustomSwitch::setThumbShaddowRadius(CGFloat radius) {
  thumbShaddowRadius_ = radius;
  thumbView->layer()->setShadowRadius(radius);
}

void CustomSwitch::setThumbShaddowOppacity(float opacity) {
  thumbShaddowOppacity_ = opacity;
  thumbView->layer()->setShadowOpacity(opacity);
}

void CustomSwitch::setAreLabelsShown(bool shown) {
  areLabelsShown_ = shown;
  rebuildSubviews();
}

void CustomSwitch::applyThumbShadow() {
  auto layer = thumbView->layer();
  layer->setShadowColor(thumbShadowColor_.cgColor());
  layer->setShadowRadius(thumbShaddowRadius_);
  layer->setShadowOpacity(thumbShaddowOppacity_);
  layer->setShadowOffset(thumbShadowOffset_);
}

void CustomSwitch::applyStateColors() {
  setBackgroundColor(isOn ? onTintColor_ : offTintColor_);
  thumbView->setBackgroundColor(isOn ? thumbTintOnColor_ : thumbTintOffColor_);
}

void CustomSwitch::rebuildSubviews() {
  // Walks a copy, because each removal changes the list of subviews. Views that a host added to
  // the switch are removed too and do not come back.
  for (auto& subview : std::vector(subviews())) subview->removeFromSuperview();
  setClipsToBounds(false);
  thumbView->setUserInteractionEnabled(false);
  applyThumbShadow();
  applyStateColors();
  updateStateAppearance();
  // Ends the animation state only: a rebuild changes no value, so it reports none.
  isAnimating = false;
  // The thumb goes in before `setUpLabels`, which inserts the labels below it and so needs it in
  // the tree. The images follow, which puts them on top of the thumb.
  addSubview(thumbView);
  addSubview(onImageView);
  addSubview(offImageView);
  setUpLabels();
}

void CustomSwitch::layoutSubviews() {
  UIControl::layoutSubviews();
  // A layout here would pull the thumb out of its spring. A padding, size or radius set meanwhile
  // is only stored, and shows at the first pass after the flag is cleared.
  if (isAnimating) return;
  const CGRect b = bounds();
  layer()->setCornerRadius(b.height() * privateCornerRadius_);
  applyStateColors();
  CGFloat tw = thumbSize_.width, th = thumbSize_.height;
  // Applies only when both sides are zero. A track 60 by 30 gets a thumb of 40, so `y` is -5 and
  // it stands out 5 points above and below; without padding, `onPoint.x` is 20 and `offPoint.x` is
  // 0.
  if (tw == 0 && th == 0) tw = th = b.height() + 10;
  const CGFloat y = (b.height() - th) / 2;
  onPoint = {b.width() - tw - padding_, y};
  offPoint = {padding_, y};
  thumbView->setFrame({isOn ? onPoint : offPoint, {tw, th}});
  thumbView->layer()->setCornerRadius(th * privateThumbCornerRadius_);
  if (areLabelsShown_) {
    // Half the track less the padding on both sides: 60 wide with padding 2 gives 26.
    CGFloat lw = b.width() / 2 - 2 * padding_;
    labelOn->setFrame({0, 0, lw, frame().height()});
    labelOff->setFrame({frame().width() - lw, 0, lw, frame().height()});
  }
  if (onImage_ && offImage_) {
    // A thumb 40 square gets images of 28. Each is centred on its own resting place, and alpha
    // alone decides which one shows.
    CGFloat side = 0.7 * std::min(tw, th);
    CGRect thumb = thumbView->frame();
    onImageView->setFrame({onImageView->frame().origin, {side, side}});
    offImageView->setFrame({offImageView->frame().origin, {side, side}});
    onImageView->setCenter({onPoint.x + thumb.width() / 2, thumb.midY()});
    offImageView->setCenter({offPoint.x + thumb.width() / 2, thumb.midY()});
    onImageView->setAlpha(isOn ? 1 : 0);
    offImageView->setAlpha(isOn ? 0 : 1);
  }
}

void CustomSwitch::updateStateAppearance() {
  // Only the x origin changes; the size and y come from the last layout pass, so inside an
  // animation the thumb slides sideways.
  CGRect thumb = thumbView->frame();
  thumb.origin.x = isOn ? onPoint.x : offPoint.x;
  thumbView->setFrame(thumb);
  applyStateColors();
  updateImagePositions();
}

void CustomSwitch::updateImagePositions() {
  if (!onImage_ || !offImage_) return;
  const CGFloat half = thumbView->frame().width() / 2;
  // The image of the current state is centred on the thumb, while the other goes to its edge of
  // the track, "on" to the right and "off" to the left, so it slides away as it fades.
  onImageView->setCenter({isOn ? onPoint.x + half : frame().width(), onImageView->center().y});
  offImageView->setCenter({isOn ? 0 : offPoint.x + half, offImageView->center().y});
  onImageView->setAlpha(isOn ? 1 : 0);
  offImageView->setAlpha(isOn ? 0 : 1);
}

void CustomSwitch::finishToggleAnimation() {
  // Cleared before the event, so a handler that causes a layout gets a full pass rather than the
  // early return.
  isAnimating = false;
  sendActions(UIControlEventValueChanged);
}

void CustomSwitch::animate(std::optional<bool> on) {
  // The new value is readable before the spring ends. Passing the current value still runs the
  // animation and sends the event.
  isOn = on.value_or(!isOn);
  isAnimating = true;
  UIView::animateWithSpring(
      animationDuration, 0, 0.7, 0.5,
      UIViewAnimationOptionCurveEaseOut | UIViewAnimationOptionBeginFromCurrentState |
          UIViewAnimationOptionAllowUserInteraction,
      [this] { updateStateAppearance(); },
      [weak = weakSelf(this)](bool) {
        // The spring may outlast the switch; the weak reference then finds nothing and no event is
        // sent.
        if (auto self = weak.lock()) self->finishToggleAnimation();
      });
}

void CustomSwitch::setUpLabels() {
  if (!areLabelsShown_) {
    labelOff->setAlpha(0);
    labelOn->setAlpha(0);
    return;
  }
  labelOff->setAlpha(1);
  labelOn->setAlpha(1);
  CGFloat lw = bounds().width() / 2 - 2 * padding_;
  labelOn->setFrame({0, 0, lw, frame().height()});
  labelOff->setFrame({frame().width() - lw, 0, lw, frame().height()});
  UIFont font = appFont(AppFontKind::medium, 12);
  for (auto& label : {labelOff, labelOn}) {
    label->setFont(font);
    label->setTextColor(UIColor::white());
  }
  labelOff->sizeToFit();
  labelOff->setText("Off");
  labelOn->setText("On");
  labelOff->setTextAlignment(NSTextAlignment::center);
  labelOn->setTextAlignment(NSTextAlignment::center);
  // Below the thumb, so it covers the label on the side where it rests: "Off" on the right while
  // the switch is on, "On" on the left while it is off.
  insertSubviewBelow(labelOff, thumbView);
  insertSubviewBelow(labelOn, thumbView);
}
