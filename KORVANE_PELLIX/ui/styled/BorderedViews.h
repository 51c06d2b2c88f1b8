#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

/// A panel with a thin border in the enable colour and curved corners around a group of choices.
class BorderUIView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
  /// A colour slot for the screen; the view does not read it.
  UIColor bgcolor = UIColor::clear();
};

/// A separator line in the enable colour.
class LineView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};

/// A soft white disc: a horizontal white gradient, rounded to half its height.
class GradientBlurView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};
