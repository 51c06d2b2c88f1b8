/*
 * Shows progress as a fill subview over the view's own background, which acts as the track.
 * Setters store values, and layoutSubviews turns the progress into the fill's frame.
 */
#include "platform/uikit/UIProgressView.h"

#include <algorithm>

void UIProgressView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  fill_ = UIView::make();
  fill_->setBackgroundColor(UIColor::systemBlue());
  setBackgroundColor(UIColor::lightGray());
  addSubview(fill_);
}

void UIProgressView::setProgress(float p, bool animated) {
  progress_ = std::clamp(p, 0.0f, 1.0f);
  // The animated path lays out inside the block so that the frame change happens there, not in a
  // later pass.
  if (animated)
    UIView::animate(0.25, [this] { layoutSubviews(); });
  else
    setNeedsLayout();
}

void UIProgressView::setProgressTintColor(std::optional<UIColor> c) {
  progressTint_ = c;
  fill_->setBackgroundColor(c ? c : std::optional<UIColor>(UIColor::systemBlue()));
}

void UIProgressView::setTrackTintColor(std::optional<UIColor> c) {
  trackTint_ = c;
  setBackgroundColor(c ? c : std::optional<UIColor>(UIColor::lightGray()));
}

void UIProgressView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  CGFloat w = b.size.width * progress_;
  bool rtl = effectiveUserInterfaceLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft;
  // At width 200 and progress 0.25 the fill is 50 wide, starting at 0, or at 150 right-to-left.
  fill_->setFrame({rtl ? b.size.width - w : 0, 0, w, b.size.height});
}
