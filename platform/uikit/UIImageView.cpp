/*
 * Decides which of two images a view displays and hands its pixels to the layer. Changes of image,
 * highlight, tint or content mode all end in `updateContents`, which works out the layer's state
 * afresh. Layout sizes follow the normal image alone, so highlighting does not move anything.
 */
#include "platform/uikit/UIImageView.h"

void UIImageView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setUserInteractionEnabled(false);
}

std::shared_ptr<UIImageView> UIImageView::makeWithImage(std::shared_ptr<UIImage> image,
                                                        std::shared_ptr<UIImage> highlighted) {
  // Without an image the frame has zero size.
  CGSize s = image ? image->size() : CGSize{};
  auto view = UIView::make<UIImageView>({0, 0, s.width, s.height});
  view->setImage(std::move(image));
  view->setHighlightedImage(std::move(highlighted));
  return view;
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  if (image == image_) return;
  // Compared before the move below empties `image`. Swapping in an image of equal size redraws
  // without a new layout pass.
  bool sizeChanged = !image || !image_ || image->size() != image_->size();
  image_ = std::move(image);
  updateContents();
  if (sizeChanged) invalidateIntrinsicContentSize();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
  if (image == highlightedImage_) return;
  highlightedImage_ = std::move(image);
  updateContents();
}

void UIImageView::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  updateContents();
}

void UIImageView::updateContents() {
  // A highlighted view without a highlighted image keeps showing the normal one.
  auto shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!shown) {
    layer()->setContents(nullptr);
    return;
  }
  // Template images take the view's tint colour.
  if (shown->renderingMode() == UIImageRenderingMode::alwaysTemplate) shown = shown->withTintColor(tintColor());
  layer()->setContents(shown->cgImage());
  // Content modes not listed below stretch the image to fill the layer.
  CALayerContentsGravity g = CALayerContentsGravity::resize;
  switch (contentMode()) {
    case UIViewContentMode::scaleAspectFit: g = CALayerContentsGravity::resizeAspect; break;
    case UIViewContentMode::scaleAspectFill: g = CALayerContentsGravity::resizeAspectFill; break;
    case UIViewContentMode::center: g = CALayerContentsGravity::center; break;
    default: break;
  }
  layer()->setContentsGravity(g);
}

CGSize UIImageView::intrinsicContentSize() const {
  if (!image_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
  return image_->size();
}

// The proposed size is ignored; the image is not scaled to fit it.
CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSize{}; }
