#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBoxGroup.h"
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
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

  using Box = TrelCheckBox;
  auto boxType = [](Box& b, int raw) { b.setBoxType(raw == 1 ? Box::BoxType::square : Box::BoxType::circle); };
  auto style = [](int raw) { return raw >= 0 && raw <= 6 ? Box::AnimationType(raw) : Box::AnimationType::fade; };
  registry.registerClass<TrelCheckBox, UIControl>()
      .property<Box, int>("boxType", boxType)
      .property("lineWidth", &Box::setLineWidth)
      .property("cornerRadius", &Box::setCornerRadius)
      .property("animationDuration", &Box::setAnimationDuration)
      .property<Box, bool>("hideBox", [](Box& b, bool value) { b.hideBox = value; })
      .property<Box, UIColor>("onTintColor", [](Box& b, UIColor value) { b.onTintColor = value; })
      .property<Box, UIColor>("onFillColor", [](Box& b, UIColor value) { b.setOnFillColor(value); })
      .property<Box, UIColor>("offFillColor", [](Box& b, UIColor value) { b.setOffFillColor(value); })
      .property<Box, UIColor>("onCheckColor", [](Box& b, UIColor value) { b.setOnCheckColor(value); })
      .property<Box, int>("onAnimationType", [style](Box& b, int raw) { b.onAnimationType = style(raw); })
      .property<Box, int>("offAnimationType", [style](Box& b, int raw) { b.offAnimationType = style(raw); })
      .property<Box, CGSize>("minimumTouchSize", [](Box& b, CGSize value) { b.minimumTouchSize = value; })
      .property<Box, bool>("on", [](Box& b, bool value) { b.setOn(value); });
  registry.registerPlainClass<TrelCheckBoxGroup>().property<TrelCheckBoxGroup, bool>(
      "mustHaveSelection", [](TrelCheckBoxGroup& g, bool value) { g.setMustHaveSelection(value); });

  registry.registerClass<WunDrawSignatureView, UIView>()
      .property("strokeWidth", &WunDrawSignatureView::setStrokeWidth)
      .property("strokeColor", &WunDrawSignatureView::setStrokeColor)
      .property("signatureBackgroundColor", &WunDrawSignatureView::setSignatureBackgroundColor);
  registry.registerClass<ButtonClear, UIButton>();
  registry.registerClass<SignatureView, UIView>()
      .outlet("btn_clear", &SignatureView::btn_clear)
      .outlet("lbl_Date", &SignatureView::lbl_Date)
      .outlet("lbl_Owner", &SignatureView::lbl_Owner)
      .outlet("signaturePad", &SignatureView::signaturePad)
      .outlet("lbl_fullName", &SignatureView::lbl_fullName)
      .outlet("lbl_notifi", &SignatureView::lbl_notifi)
      .action("clearSign:", static_cast<void (SignatureView::*)(UIResponder&)>(&SignatureView::clearSign));
}
