/*
 * Holds a spinner's state and derives its visibility and natural size from it. It begins stopped,
 * so initWithFrame() hides it under the default setting; startAnimating() shows it, and
 * stopAnimating() hides it again only if hidesWhenStopped_ is set.
 */
#pragma once

#include "platform/uikit/UIView.h"

enum class UIActivityIndicatorViewStyle { medium, large };

/// A spinner; hidden while stopped unless told otherwise.
class UIActivityIndicatorView : public UIView {
 public:
  using UIView::UIView;
  UIActivityIndicatorView(UIFactoryKey key, UIActivityIndicatorViewStyle style) : UIView(key), style_(style) {}
  void initWithFrame(CGRect frame) override {
    UIView::initWithFrame(frame);
    setHidden(hidesWhenStopped_);
  }
  UIActivityIndicatorViewStyle style() const { return style_; }
  void setStyle(UIActivityIndicatorViewStyle s) {
    style_ = s;
    // Going from medium to large changes the natural size from 20 to 37 points a side.
    invalidateIntrinsicContentSize();
  }
  UIColor color() const { return color_; }
  void setColor(UIColor c) { color_ = c; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // While spinning only the flag is stored, and stopAnimating() applies it later. While stopped,
    // passing false shows the view at once.
    if (!animating_) setHidden(h);
  }
  bool isAnimating() const { return animating_; }
  void startAnimating() {
    animating_ = true;
    setHidden(false);
  }
  void stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
  }
  CGSize intrinsicContentSize() const override {
    return style_ == UIActivityIndicatorViewStyle::large ? CGSize{37, 37} : CGSize{20, 20};
  }

 private:
  UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyle::medium;
  UIColor color_ = UIColor::gray();
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};
