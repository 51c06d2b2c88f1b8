/*
 * Builds a swipe-to-confirm control from a track, a fill and a thumb, and moves them by changing
 * the constants of stored constraints. Initialising with a frame builds the view tree, then the
 * constraints, then the pan recognizer on the thumb. Pan events turn the drag's translation into
 * the thumb's leading distance, and the fill follows because its trailing edge is tied to the
 * thumb. Reaching the end sets a latch that blocks further pan events until a reset clears it.
 */
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"

#include "KORVANE_PELLIX/core/AppImages.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIPanGestureRecognizer.h"

void RoundImageView::layoutSubviews() {
  UIImageView::layoutSubviews();
  // Layout passes repeat, so the flag keeps the constraints and the arrow from being added again.
  if (installed_) return;
  installed_ = true;
  NSLayoutConstraint::activate({widthAnchor().constraintEqualToConstant(29)});
  imgArrow->setImage(editionImage("slide-right-arrow-temp"));
  imgArrow->setContentMode(UIViewContentMode::scaleAspectFit);
  imgArrow->setBackgroundColor(UIColor::clear());
  // The arrow must be a subview before its centre constraints are activated, since they relate it
  // to this view.
  addSubview(imgArrow);
  imgArrow->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      imgArrow->widthAnchor().constraintEqualToConstant(15),
      imgArrow->heightAnchor().constraintEqualToConstant(25),
      imgArrow->centerXAnchor().constraintEqualTo(centerXAnchor()),
      imgArrow->centerYAnchor().constraintEqualTo(centerYAnchor()),
  });
  layer()->setMasksToBounds(true);
  setContentMode(UIViewContentMode::scaleAspectFit);
}

void SlideToOpenView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setupView();
}

void SlideToOpenView::setSetEnable(bool value) {
  setEnable_ = value;
  setEnabled(value);
  layoutIfNeeded();
}

void SlideToOpenView::setEnabled(bool value) {
  isEnabled_ = value;
  // Styling comes before the callback, so the block sees the new state and colours already in
  // place and may override them.
  applyEnabledStyle(value);
  if (animationChangedEnabledBlock) animationChangedEnabledBlock(value);
  setNeedsLayout();
}

void SlideToOpenView::setSliderViewTopDistance(CGFloat value) {
  sliderViewTopDistance_ = value;
  // The constraint exists only once setupConstraints has run; a value assigned before that is just
  // stored and is read when the constraint is made.
  if (topSliderConstraint_) topSliderConstraint_->setConstant(value);
  layoutIfNeeded();
}

void SlideToOpenView::setThumbnailViewTopDistance(CGFloat value) {
  thumbnailViewTopDistance_ = value;
  if (topThumbnailViewConstraint_) topThumbnailViewConstraint_->setConstant(value);
  layoutIfNeeded();
}

void SlideToOpenView::setThumbnailViewStartingDistance(CGFloat value) {
  thumbnailViewStartingDistance_ = value;
  if (leadingThumbnailViewConstraint_) leadingThumbnailViewConstraint_->setConstant(value);
  setNeedsLayout();
}

void SlideToOpenView::setThumbnailViewEndDistance(CGFloat value) {
  thumbnailViewEndDistance_ = value;
  // Both edges go back to the starting distance, as the control has always done; the end
  // distance itself only moves the completion point.
  if (leadingThumbnailViewConstraint_) leadingThumbnailViewConstraint_->setConstant(thumbnailViewStartingDistance_);
  if (trailingDraggedViewConstraint_) trailingDraggedViewConstraint_->setConstant(thumbnailViewStartingDistance_);
  setNeedsLayout();
}

void SlideToOpenView::setTextLabelLeadingDistance(CGFloat value) {
  textLabelLeadingDistance_ = value;
  if (leadingTextLabelConstraint_) leadingTextLabelConstraint_->setConstant(value);
  setNeedsLayout();
}

void SlideToOpenView::setShowSliderText(bool value) {
  showSliderText_ = value;
  sliderTextLabel->setHidden(!value);
}

void SlideToOpenView::setSliderCornerRadius(CGFloat value) {
  sliderCornerRadius_ = value;
  sliderHolderView->layer()->setCornerRadius(value);
  draggedView->layer()->setCornerRadius(value);
}

void SlideToOpenView::setSliderBackgroundColor(const UIColor& value) {
  sliderBackgroundColor_ = value;
  sliderHolderView->setBackgroundColor(value);
  // The text on the fill takes the track's colour; setTextColor changes only the label on the
  // track.
  sliderTextLabel->setTextColor(value);
}

void SlideToOpenView::setTextColor(const UIColor& value) {
  textColor_ = value;
  textLabel->setTextColor(value);
}

void SlideToOpenView::setSlidingColor(const UIColor& value) {
  slidingColor_ = value;
  draggedView->setBackgroundColor(value);
}

void SlideToOpenView::setThumbnailColor(const UIColor& value) {
  thumbnailColor_ = value;
  thumnailImageView->setBackgroundColor(value);
}

void SlideToOpenView::setLabelText(const std::string& value) {
  labelText_ = value;
  textLabel->setText(value);
  // Both labels carry the same text because they lie exactly over each other, one on the track and
  // one on the fill.
  sliderTextLabel->setText(value);
}

void SlideToOpenView::setTextFont(const UIFont& value) {
  textFont_ = value;
  textLabel->setFont(value);
  sliderTextLabel->setFont(value);
}

void SlideToOpenView::setupView() {
  // Image views ignore touches by default, and the pan recognizer sits on this one.
  thumnailImageView->setUserInteractionEnabled(true);
  thumnailImageView->setContentMode(UIViewContentMode::center);
  addSubview(view);
  view->addSubview(thumnailImageView);
  view->addSubview(sliderHolderView);
  view->addSubview(draggedView);
  draggedView->addSubview(sliderTextLabel);
  sliderHolderView->addSubview(textLabel);
  // The thumb was added first, so the track and the fill would otherwise cover it and take its
  // touches.
  view->bringSubviewToFront(thumnailImageView);
  // Runs after the subviews are added, because activating a constraint needs both views in one
  // tree.
  setupConstraints();
  panGestureRecognizer_ = UIGestureRecognizer::make<UIPanGestureRecognizer>();
  panGestureRecognizer_->addTarget(std::static_pointer_cast<SlideToOpenView>(selfView()),
                                   &SlideToOpenView::handlePanGesture);
  panGestureRecognizer_->setMinimumNumberOfTouches(1);
  // Attached to the thumb alone, so a drag that starts elsewhere on the track does nothing.
  addGestureRecognizer(*thumnailImageView, panGestureRecognizer_);
}

void SlideToOpenView::setupConstraints() {
  // Constraints derived from autoresizing masks would conflict with the ones made below.
  for (auto& v : std::initializer_list<std::shared_ptr<UIView>>{view, thumnailImageView, sliderHolderView, textLabel,
                                                                sliderTextLabel, draggedView})
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto& thumb = thumnailImageView;
  auto& track = sliderHolderView;
  // These five constraints are kept as members because setters or the pan handler change their
  // constants later.
  leadingThumbnailViewConstraint_ = thumb->leadingAnchor().constraintEqualTo(view->leadingAnchor());
  topThumbnailViewConstraint_ = thumb->topAnchor().constraintEqualTo(view->topAnchor(), thumbnailViewTopDistance_);
  topSliderConstraint_ = track->topAnchor().constraintEqualTo(view->topAnchor(), sliderViewTopDistance_);
  leadingTextLabelConstraint_ =
      textLabel->leadingAnchor().constraintEqualTo(track->leadingAnchor(), textLabelLeadingDistance_);
  // Ties the fill's trailing edge to the thumb, so moving the thumb alone also widens the fill.
  trailingDraggedViewConstraint_ =
      draggedView->trailingAnchor().constraintEqualTo(thumb->trailingAnchor(), thumbnailViewEndDistance_);
  // Several views get their size from an edge and a centre rather than from a length. With a top
  // distance of 8 in a view 60 high, the track's top is at 8 and its centre at 30, so it ends at
  // 52 and is 44 high. Its leading edge and horizontal centre likewise make it as wide as the
  // view.
  NSLayoutConstraint::activate({
      view->leadingAnchor().constraintEqualTo(leadingAnchor()),
      view->trailingAnchor().constraintEqualTo(trailingAnchor()),
      view->topAnchor().constraintEqualTo(topAnchor()),
      view->bottomAnchor().constraintEqualTo(bottomAnchor()),
      leadingThumbnailViewConstraint_,
      topThumbnailViewConstraint_,
      thumb->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
      thumb->heightAnchor().constraintEqualTo(thumb->widthAnchor()),
      topSliderConstraint_,
      track->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
      track->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
      track->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
      textLabel->topAnchor().constraintEqualTo(track->topAnchor()),
      textLabel->centerYAnchor().constraintEqualTo(track->centerYAnchor()),
      leadingTextLabelConstraint_,
      textLabel->trailingAnchor().constraintEqualTo(view->trailingAnchor(), -8),
      sliderTextLabel->topAnchor().constraintEqualTo(textLabel->topAnchor()),
      sliderTextLabel->centerYAnchor().constraintEqualTo(textLabel->centerYAnchor()),
      sliderTextLabel->leadingAnchor().constraintEqualTo(textLabel->leadingAnchor()),
      sliderTextLabel->trailingAnchor().constraintEqualTo(textLabel->trailingAnchor()),
      draggedView->leadingAnchor().constraintEqualTo(track->leadingAnchor()),
      draggedView->topAnchor().constraintEqualTo(track->topAnchor()),
      draggedView->centerYAnchor().constraintEqualTo(track->centerYAnchor()),
      trailingDraggedViewConstraint_,
  });
}

void SlideToOpenView::applyEnabledStyle(bool enabled) {
  const UIColor& tone = enabled ? enableTextColor() : disableTextColor();
  // Goes through the setter, so a thumbnail colour assigned earlier is replaced at each change of
  // the enabled state. The text colour below is overwritten the same way.
  setThumbnailColor(tone);
  layer()->setBorderColor(tone.cgColor());
  view->layer()->setBorderColor(tone.cgColor());
  // Set on the view directly, so the stored sliderBackgroundColor stays as it was and may differ
  // from what is shown.
  sliderHolderView->setBackgroundColor(mainBackgroundColor());
  // A disabled control hides its fill by giving it the background tone; an enabled one keeps the
  // fill's current colour.
  if (!enabled) draggedView->setBackgroundColor(mainBackgroundColor());
  setTextColor(tone);
  textLabel->setText(labelText_);
  textLabel->setFont(textFont_);
  textLabel->setTextColor(textColor_);
  textLabel->setTextAlignment(NSTextAlignment::center);
  sliderTextLabel->setText(labelText_);
  sliderTextLabel->setFont(textFont_);
  sliderTextLabel->setTextAlignment(NSTextAlignment::center);
  sliderTextLabel->setHidden(!showSliderText_);
  if (isOnRightToLeftLanguage()) {
    // A horizontal scale of -1 mirrors the label's drawing without changing its frame or
    // constraints.
    textLabel->setTransform(CGAffineTransform::makeScale(-1, 1));
    sliderTextLabel->setTransform(CGAffineTransform::makeScale(-1, 1));
  }
  // Clipping makes the text on the fill appear only as far as the fill has grown, because that
  // label is laid out over the full track label.
  draggedView->setClipsToBounds(true);
  draggedView->layer()->setMasksToBounds(true);
  thumnailImageView->setTintColor(mainBackgroundColor());
}

void SlideToOpenView::handlePanGesture(UIPanGestureRecognizer& sender) {
  // After a finish during a drag, the same drag's later events stop here, including its end, so
  // the delegate hears of the finish once.
  if (isFinished_ || !isEnabled_) return;
  const CGFloat start = thumbnailViewStartingDistance_;
  // The furthest leading distance of the thumb. A view 300 wide with a 29-point thumb and both
  // distances 0 gives 271; an end distance of 10 gives 261, so the swipe completes earlier.
  const CGFloat end = view->frame().maxX() - thumnailImageView->bounds().width() - start - thumbnailViewEndDistance_;
  // A track not laid out yet, or no longer than the thumb and its distances, has no room to
  // slide: any event would reach the end at once and confirm what the owner never swiped.
  if (end <= start) return;
  CGFloat t = sender.translation(view.get()).x;
  // In a right-to-left layout the thumb travels leftwards, where translation is negative. Negating
  // it lets one set of comparisons serve both directions, as the leading constraint is measured
  // from the right there.
  if (isOnRightToLeftLanguage()) t = -t;
  auto keep = selfView();  // the delegate may let the control go
  switch (sender.state()) {
    case UIGestureRecognizer::State::began:
      if (auto d = delegate.lock()) d->SlideToOpenDelegateDidBegin(*this);
      break;
    case UIGestureRecognizer::State::changed:
      // Completes as soon as the end is reached, without waiting for the finger to lift.
      if (t >= end) {
        leadingThumbnailViewConstraint_->setConstant(end);
        setNeedsLayout();
        // Latched before the delegate is told: a delegate that calls resetStateWithAnimation from
        // the callback clears the latch, and setting it afterwards would lock the control again.
        isFinished_ = true;
        if (auto d = delegate.lock()) d->SlideToOpenDelegateDidFinish(*this);
        // The constant changes inside the block and layoutIfNeeded applies it there, which makes
        // the move animate instead of jump.
        UIView::animate(animationVelocity, [this] {
          trailingDraggedViewConstraint_->setConstant(thumbnailViewStartingDistance_);
          layoutIfNeeded();
        });
      } else if (t <= start) {
        textLabel->setAlpha(1);
        leadingThumbnailViewConstraint_->setConstant(start);
        setNeedsLayout();
        setSlidingColor(mainBackgroundColor());
      } else {
        // Between the two limits the thumb follows the finger and the fill shows a 30 percent tint
        // of the enabled colour.
        setSlidingColor(enableTextColor().withAlphaComponent(0.3));
        leadingThumbnailViewConstraint_->setConstant(t);
        setNeedsLayout();
        // The text fades as the thumb advances: with an end of 200, a drag of 50 gives 0.75 and a
        // drag of 150 gives 0.25.
        textLabel->setAlpha((end - t) / end);
      }
      break;
    case UIGestureRecognizer::State::ended:
      // Reached only when no change event had already completed the swipe, for instance when the
      // last movement arrives together with the release.
      if (t >= end) {
        textLabel->setAlpha(0);
        leadingThumbnailViewConstraint_->setConstant(end);
        setNeedsLayout();
        isFinished_ = true;
        setSlidingColor(mainBackgroundColor());
        if (auto d = delegate.lock()) d->SlideToOpenDelegateDidFinish(*this);
      } else if (t <= start) {
        textLabel->setAlpha(1);
        setSlidingColor(mainBackgroundColor());
        leadingThumbnailViewConstraint_->setConstant(start);
        setNeedsLayout();
      } else {
        // Released short of the end: thumb, fill colour and text return together within
        // animationVelocity seconds, and no delegate call is made.
        UIView::animate(animationVelocity, [this] {
          leadingThumbnailViewConstraint_->setConstant(thumbnailViewStartingDistance_);
          setSlidingColor(mainBackgroundColor());
          textLabel->setAlpha(1);
          layoutIfNeeded();
        });
      }
      break;
    default: break;
  }
}

void SlideToOpenView::resetStateWithAnimation(bool animated) {
  // Run at once, inside the animation block or not.
  auto reset = [this] {
    // The constraint is missing if the control was never set up, in which case only the text and
    // the latch are reset.
    if (leadingThumbnailViewConstraint_) leadingThumbnailViewConstraint_->setConstant(thumbnailViewStartingDistance_);
    textLabel->setAlpha(1);
    // Applies the new constant at once, so that the spring animation picks up the thumb's move.
    layoutIfNeeded();
    // From here on pan events are accepted again.
    isFinished_ = false;
  };
  if (animated)
    UIView::animateWithSpring(
        0.3, 0, 1.0, 0, UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState, reset);
  else
    reset();
}

bool SlideToOpenView::isOnRightToLeftLanguage() const {
  // Asks for the application's direction, not this view's own; being virtual, it can be overridden
  // for both the pan handler and the label mirroring.
  return UIWindow::applicationLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft;
}
