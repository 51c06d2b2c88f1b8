/*
 * Declares a view that holds a normal and an optional highlighted image and refreshes its layer
 * whenever something affecting their look changes.
 */
#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

/// Shows an image in its layer's contents; its natural size is the image's.
class UIImageView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  /// The platform's `init(image:highlightedImage:)`: frame from the image size.
  static std::shared_ptr<UIImageView> makeWithImage(std::shared_ptr<UIImage> image,
                                                    std::shared_ptr<UIImage> highlighted = nullptr);

  const std::shared_ptr<UIImage>& image() const { return image_; }
  virtual void setImage(std::shared_ptr<UIImage> image);
  const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<UIImage> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  // A template image's tint is baked into the layer's pixels, so a new tint means producing them
  // again.
  void tintColorDidChange() override { updateContents(); }
  void setContentMode(UIViewContentMode m) override {
    // The base class goes first, because `updateContents` reads the mode back through
    // `contentMode()`.
    UIView::setContentMode(m);
    updateContents();
  }

 private:
  void updateContents();
  std::shared_ptr<UIImage> image_;
  // May be null, in which case `image_` is shown instead.
  std::shared_ptr<UIImage> highlightedImage_;
  bool highlighted_ = false;
};
