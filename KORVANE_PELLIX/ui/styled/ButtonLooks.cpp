/*
 * Supplies the helpers and base buttons that styled controls build on. HighlightingButton lets the
 * platform record a state change and then sets the background from that one state, while
 * SpringRowButton animates the same background on touch and swaps the places of image and title.
 * The template helpers reuse an image where they can, so repeated layout passes can hand over the
 * same object.
 */
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIView.h"

void springBackground(UIView& view, const UIColor& color) {
  UIView::animateWithSpring(0.3, 0, 1, 0,
                            UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
                            [&view, color] { view.setBackgroundColor(color); });
}

std::vector<std::shared_ptr<NSLayoutConstraint>> edgesEqual(UIView& view, UIView& to) {
  return {view.leadingAnchor().constraintEqualTo(to.leadingAnchor()),
          view.trailingAnchor().constraintEqualTo(to.trailingAnchor()),
          view.topAnchor().constraintEqualTo(to.topAnchor()), view.bottomAnchor().constraintEqualTo(to.bottomAnchor())};
}

std::shared_ptr<UIImage> templateOf(const std::shared_ptr<UIImage>& image) {
  // The null test comes first because the rendering mode is read from the image.
  if (!image || image->renderingMode() == UIImageRenderingMode::alwaysTemplate) return image;
  return image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
}

std::shared_ptr<CALayer> HighlightingButton::makeBackingLayer() const { return CAGradientLayer::make(); }

void HighlightingButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  setBackgroundColor(highlighted ? highlightColor() : mainBackgroundColor());
}

void HighlightingButton::setSelected(bool selected) {
  UIButton::setSelected(selected);
  setBackgroundColor(selected ? highlightColor() : mainBackgroundColor());
}

// The image ends where the platform's title area ends; the title starts where the image would.
CGRect SpringRowButton::imageRect(const CGRect& contentRect) const {
  // Both rectangles come from the platform's versions by qualified call; if the two overrides
  // called each other they would recurse without end. With an image 20 wide at x 10 and a title
  // from 30 to 90, the image moves to 70 and titleRect moves the title to 10, so it ends at 70.
  CGRect image = UIButton::imageRect(contentRect);
  image.origin.x = UIButton::titleRect(contentRect).maxX() - image.size.width;
  return image;
}

CGRect SpringRowButton::titleRect(const CGRect& contentRect) const {
  CGRect title = UIButton::titleRect(contentRect);
  if (currentImage()) title.origin.x = UIButton::imageRect(contentRect).origin.x;
  return title;
}

void SpringRowButton::handleTouchDown() { springBackground(*this, highlightBackgroundColor); }

void SpringRowButton::handleTouchUp() { springBackground(*this, defaultBackgroundColor); }

const std::shared_ptr<UIImage>& TemplateImage::of(const std::shared_ptr<UIImage>& source) {
  // A null source enters here on each call and stores null again.
  if (source != source_ || !template_) {
    source_ = source;
    template_ = templateOf(source);
  }
  return template_;
}

std::vector<CGColor> countBadgeBandColors() {
  const auto tint = enableTextColor().cgColor();
  return {tint.copyWithAlpha(1.0), tint.copyWithAlpha(0.9), tint.copyWithAlpha(0.8), tint.copyWithAlpha(0.9),
          tint.copyWithAlpha(1.0)};
}
