#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIView.h"

void applyBand(UIView& view, const std::vector<CGColor>& colors, const std::vector<float>& stops) {
  auto* gradient = dynamic_cast<CAGradientLayer*>(view.layer().get());
  if (!gradient) return;
  gradient->setColors(colors);
  if (!stops.empty()) gradient->setLocations(stops);
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
}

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
  if (!image || image->renderingMode() == UIImageRenderingMode::alwaysTemplate) return image;
  return image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
}

CGRect imageAfterTitle(CGRect platformImage, const CGRect& platformTitle) {
  platformImage.origin.x = platformTitle.maxX() - platformImage.size.width;
  return platformImage;
}

CGRect titleBeforeImage(CGRect platformTitle, const CGRect& platformImage, bool hasImage) {
  if (hasImage) platformTitle.origin.x = platformImage.origin.x;
  return platformTitle;
}

const std::shared_ptr<UIImage>& TemplateImage::of(const std::shared_ptr<UIImage>& source) {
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
