/*
 * Describes the widgets to the shared class registry, so that they can be set up by name: a class
 * with its superclass and, where it has them, its property keys, outlets and actions.
 * `registerWidgetsClasses` is the way in and hands the one registry to a helper for each family of
 * widgets. A key is a string tied to a setter, a field or a small lambda, and for the check box
 * the lambdas also turn raw numbers into enum values.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "KORVANE_PELLIX/ui/widgets/DropDown.h"
#include "KORVANE_PELLIX/ui/widgets/DropDownCell.h"
#include "KORVANE_PELLIX/ui/widgets/IOSDropDown.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBoxGroup.h"
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
#include "platform/uikit/UIClassRegistry.h"

namespace {

void registerDropDowns(UIClassRegistry& registry) {
  registry.registerClass<DropDownCell, UITableViewCell>().outlet("optionLabel", &DropDownCell::optionLabel);
  registry.registerClass<SelectedRowView, UIView>();

  // `list` has to be a reference: the loop below writes into `actions`, and entries made in a copy
  // would be lost when this function returns.
  auto& list = registry.registerClass<DropDown, UIView>();
  list.property("cellHeight", &DropDown::setCellHeight)
      .property("tableViewBackgroundColor", &DropDown::setTableViewBackgroundColor)
      .property("selectionBackgroundColor", &DropDown::setSelectionBackgroundColor)
      .property("separatorColor", &DropDown::setSeparatorColor)
      .property("cornerRadius", &DropDown::setCornerRadius)
      .property("shadowColor", &DropDown::setShadowColor)
      .property("shadowOffset", &DropDown::setShadowOffset)
      .property("shadowOpacity", &DropDown::setShadowOpacity)
      .property("shadowRadius", &DropDown::setShadowRadius)
      .property("animationduration", &DropDown::setAnimationduration)
      .property("textColor", &DropDown::setTextColor)
      .property("textFont", &DropDown::setTextFont);
  // The operations reachable by selector; their results come through `DropDown::perform`.
  for (const char* selector :
       {"show", "clearSelection", "dismissableViewTapped", "keyboardUpdate", "startListeningToKeyboard"})
    list.actions[selector] = [selector = std::string(selector)](const UINibObject& self, const UINibObject&) {
      // Each lambda owns its selector as a string and passes it on, so the action `show` calls
      // `perform` with `show`. A target that is not a `DropDown` is skipped, and the sender is not
      // used.
      if (auto dropDown = self.as<DropDown>()) dropDown->perform(selector);
    };

  registry.registerClass<Arrow, UIView>();
  registry.registerClass<IOSDropDown, UITextField>()
      .property("rowHeight", &IOSDropDown::setRowHeight)
      .property("rowBackgroundColor", &IOSDropDown::setRowBackgroundColor)
      .property("selectedRowColor", &IOSDropDown::setSelectedRowColor)
      .property("hideOptionsWhenSelect", &IOSDropDown::setHideOptionsWhenSelect)
      .property("isSearchEnable", &IOSDropDown::setIsSearchEnable)
      .property("borderColor", &IOSDropDown::setBorderColor)
      .property("listHeight", &IOSDropDown::setListHeight)
      .property("borderWidth", &IOSDropDown::setBorderWidth)
      .property("cornerRadius", &IOSDropDown::setCornerRadius)
      .property("arrowSize", &IOSDropDown::setArrowSize)
      .property("arrowColor", &IOSDropDown::setArrowColor)
      .property("checkMarkEnabled", &IOSDropDown::setCheckMarkEnabled)
      .property("handleKeyboard", &IOSDropDown::setHandleKeyboard)
      .action("touchAction", &IOSDropDown::touchAction);
}

void registerSlideToOpen(UIClassRegistry& registry) {
  registry.registerClass<RoundImageView, UIImageView>();
  // `setEnable` and `isEnabled` are separate keys with separate setters, `setSetEnable` and
  // `setEnabled`. `animationVelocity` is written straight to its field by a lambda, with the class
  // and value type spelled out.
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

void registerSwitch(UIClassRegistry& registry) {
  // The keys are independent of the C++ names: renaming a setter leaves its key alone, but
  // changing a string such as `thumbShaddowRadius` stops values stored under it from reaching the
  // switch.
  registry.registerClass<CustomSwitch, UIControl>()
      .property<CustomSwitch, bool>("isOn", [](CustomSwitch& s, bool value) { s.isOn = value; })
      .property("padding", &CustomSwitch::setPadding)
      .property("onTintColor", &CustomSwitch::setOnTintColor)
      .property("offTintColor", &CustomSwitch::setOffTintColor)
      .property("cornerRadius", &CustomSwitch::setCornerRadius)
      .property("thumbTintOnColor", &CustomSwitch::setThumbTintOnColor)
      .property("thumbTintOffColor", &CustomSwitch::setThumbTintOffColor)
      .property("thumbCornerRadius", &CustomSwitch::setThumbCornerRadius)
      .property("thumbSize", &CustomSwitch::setThumbSize)
      .property("thumbImage", &CustomSwitch::setThumbImage)
      .property("thumbShadowColor", &CustomSwitch::setThumbShadowColor)
      .property("thumbShadowOffset", &CustomSwitch::setThumbShadowOffset)
      .property("thumbShaddowRadius", &CustomSwitch::setThumbShaddowRadius)
      .property("thumbShaddowOppacity", &CustomSwitch::setThumbShaddowOppacity);
}

void registerCheckBoxes(UIClassRegistry& registry) {
  using Box = TrelCheckBox;
  // Only 1 gives a square; 0, 2 or −1 gives a circle, so an unknown number still yields a valid
  // shape.
  auto boxType = [](Box& b, int raw) { b.setBoxType(raw == 1 ? Box::BoxType::square : Box::BoxType::circle); };
  // The range is tested before the cast, since casting 9 would give an `AnimationType` that
  // matches no enumerator. So 4 gives `continuousStroke`, while 7 and −1 give `fade`.
  auto style = [](int raw) { return raw >= 0 && raw <= 6 ? Box::AnimationType(raw) : Box::AnimationType::fade; };
  // The colour lambdas take a plain `UIColor` while the box stores an optional, so a key can set a
  // colour but not clear it. `style` is captured by copy because the two animation keys use it
  // after this function has returned. `on` calls the one-argument `setOn`, so the box takes its
  // state without animation.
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
  // A group is no view, so it is registered without a superclass. The key goes through the setter
  // rather than the flag alone, so true also turns on the first member when none is on; with no
  // members yet, the flag is stored and nothing is chosen.
  registry.registerPlainClass<TrelCheckBoxGroup>().property<TrelCheckBoxGroup, bool>(
      "mustHaveSelection", [](TrelCheckBoxGroup& g, bool value) { g.setMustHaveSelection(value); });
}

void registerSignaturePad(UIClassRegistry& registry) {
  registry.registerClass<WunDrawSignatureView, UIView>()
      .property("strokeWidth", &WunDrawSignatureView::setStrokeWidth)
      .property("strokeColor", &WunDrawSignatureView::setStrokeColor)
      .property("signatureBackgroundColor", &WunDrawSignatureView::setSignatureBackgroundColor);
  registry.registerClass<ButtonClear, UIButton>();
  // `clearSign:` ends in a colon, the selector convention for one argument, here the sender. The
  // cast picks the `clearSign` that takes a `UIResponder&`, since the bare name of an overloaded
  // method does not settle on one function.
  registry.registerClass<SignatureView, UIView>()
      .outlet("btn_clear", &SignatureView::btn_clear)
      .outlet("lbl_Date", &SignatureView::lbl_Date)
      .outlet("lbl_Owner", &SignatureView::lbl_Owner)
      .outlet("signaturePad", &SignatureView::signaturePad)
      .outlet("lbl_fullName", &SignatureView::lbl_fullName)
      .outlet("lbl_notifi", &SignatureView::lbl_notifi)
      .action("clearSign:", static_cast<void (SignatureView::*)(UIResponder&)>(&SignatureView::clearSign));
}

}  // namespace

// Call this before one of these widgets is looked up by name. The helpers share only the registry,
// and none reads another's entries. A new widget needs an entry in one of them or, like
// `MarqueeLabel`, which adds no keys, a line here.
void registerWidgetsClasses() {
  auto& registry = UIClassRegistry::shared();
  registry.registerClass<MarqueeLabel, UILabel>();
  registerDropDowns(registry);
  registerSlideToOpen(registry);
  registerSwitch(registry);
  registerCheckBoxes(registry);
  registerSignaturePad(registry);
}
