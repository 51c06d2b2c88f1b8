/*
 * Keeps the progress and optional tints, with a child view drawing the filled part. That child is
 * made in initWithFrame, which has to run before a tint is set.
 */
#pragma once

#include "platform/uikit/UIView.h"

#include <optional>

/// A bar filled to `progress` (0…1), from the right when forced right-to-left.
class UIProgressView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  float progress() const { return progress_; }
  void setProgress(float p) { setProgress(p, false); }
  void setProgress(float p, bool animated);
  std::optional<UIColor> progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<UIColor> c);
  std::optional<UIColor> trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<UIColor> c);
  std::shared_ptr<UIView> fillView() const { return fill_; }
  void layoutSubviews() override;
  // Asks for a height of 4 and leaves the width to the layout.
  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, 4}; }

 private:
  float progress_ = 0;
  // Nothing here means the default colour is showing; the getters return nothing, not that colour.
  std::optional<UIColor> progressTint_, trackTint_;
  std::shared_ptr<UIView> fill_;
};
