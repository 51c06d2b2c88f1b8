#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"
#include "platform/uikit/UIClassRegistry.h"

void registerWidgetsClasses() {
  auto& registry = UIClassRegistry::shared();
  registry.registerClass<MarqueeLabel, UILabel>();
  registry.registerClass<RoundImageView, UIImageView>();
  registry.registerClass<SlideToOpenView, UIView>()
      .property("setEnable", &SlideToOpenView::setSetEnable)
      .property("isEnabled", &SlideToOpenView::setEnabled)
      .property<SlideToOpenView, double>("animationVelocity",
                                         [](SlideToOpenView& v, double value) { v.animationVelocity = value; })
      .property("sliderViewTopDistance", &SlideToOpenView::setSliderViewTopDistance)
      .property("thumbnailViewTopDistance", &SlideToOpenView::setThumbnailViewTopDistance)
      .property("thumbnailViewStartingDistance", &SlideToOpenView::setThumbnailViewStartingDistance)
      .property("thumbnailViewEndDistance", &SlideToOpenView::setThumbnailViewEndDistance)
      .property("textLabelLeadingDistance", &SlideToOpenView::setTextLabelLeadingDistance)
      .property("showSliderText", &SlideToOpenView::setShowSliderText)
      .property("sliderCornerRadius", &SlideToOpenView::setSliderCornerRadius)
      .property("sliderBackgroundColor", &SlideToOpenView::setSliderBackgroundColor)
      .property("textColor", &SlideToOpenView::setTextColor)
      .property("slidingColor", &SlideToOpenView::setSlidingColor)
      .property("thumbnailColor", &SlideToOpenView::setThumbnailColor)
      .property("labelText", &SlideToOpenView::setLabelText)
      .property("textFont", &SlideToOpenView::setTextFont)
      .action("setStyleDisable", &SlideToOpenView::setStyleDisable);
}
