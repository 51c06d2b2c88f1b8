/*
 * Lays out and drives the switch rows and the button variant of the switch. The first layout pass
 * installs subviews and constraints, and each pass reapplies colours from `isEnabled`. Touches on
 * a row lead to handleTouchDown, which highlights, and handleTouchUp, which animates the switch
 * that the subclass supplies through toggle(). SwitchControl has the same two handlers but no
 * touch overrides, so they must be bound to its events.
 */
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"

#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIScreen.h"

// The rows

std::shared_ptr<CALayer> SwitchRowView::makeBackingLayer() const { return CAGradientLayer::make(); }

// Must run before the first layout pass, which uses `separator` without a null check. The
// screen-wide frame is provisional, as constraints then pin the line to the row.
void SwitchRowView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  separator = UIView::make(CGRect{0, 0, UIScreen::main().bounds().size.width, 1});
}

void SwitchRowView::layoutSubviews() {
  auto trailing = toggleView();
  // `installed_` stays false until the second block below, so both blocks run in the same first
  // pass.
  if (!installed_) {
    addSubview(label);
    addSubview(trailing);
  }
  const UIColor& color = isEnabled ? enableTextColor() : disableTextColor();
  // Disabled, only the colours change: the stops stay.
  applyBrandBand(*this, isEnabled ? enabledBandColors() : disabledBandColors(),
                 isEnabled ? kBandStops35 : std::vector<float>{});
  setTintColor(color);
  // The switch rebuilds itself only for a colour it does not have yet, and sends nothing then.
  auto& switchView = toggle();
  switchView.setOnTintColor(color);
  switchView.setOffTintColor(isEnabled ? highlightColor() : disableTextColor());
  switchView.setThumbTintOnColor(color);
  switchView.setThumbTintOffColor(UIColor::white());
  label->txtColor = color;
  if (!installed_) {
    installed_ = true;
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    trailing->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(separator);
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
        label->trailingAnchor().constraintEqualTo(trailing->leadingAnchor()),
        trailing->heightAnchor().constraintEqualToConstant(10),
        trailing->widthAnchor().constraintEqualToConstant(40),
        trailing->trailingAnchor().constraintEqualTo(trailingAnchor(), -toggleInset()),
        trailing->centerYAnchor().constraintEqualTo(centerYAnchor()),
        separator->leadingAnchor().constraintEqualTo(leadingAnchor()),
        separator->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separator->heightAnchor().constraintEqualToConstant(1),
        separator->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
  }
  // Applies even when the row's `isEnabled` is false, which is why a disabled row still toggles.
  // For UISwitchControl this enables the button, while the switch inside it is disabled by
  // SwitchControl's own layout.
  if (auto control = std::dynamic_pointer_cast<UIControl>(trailing)) control->setEnabled(true);
  separator->setBackgroundColor(enableTextColor());
  UIView::layoutSubviews();
}

void SwitchRowView::handleTouchDown() {
  if (highlightsOnTouch()) springBackground(*this, highlightBackgroundColor);
}

void SwitchRowView::handleTouchUp() { toggle().animate(); }

void SwitchRowView::touchesBegan(const UITouches&) { handleTouchDown(); }

void SwitchRowView::touchesEnded(const UITouches& touches) {
  // Lifting the finger outside the row leaves the switch as it was. The empty check comes first
  // because front() on an empty list is undefined.
  if (!touches.empty() && pointInside(touches.front()->location(this))) handleTouchUp();
}

// Deliberately does nothing: a cancelled touch neither toggles the switch nor removes the
// highlight.
void SwitchRowView::touchesCancelled(const UITouches&) {}

// SwitchControl

void SwitchControl::layoutSubviews() {
  if (!installed_) {
    installed_ = true;
    addSubview(uiCustomSwitch);
    uiCustomSwitch->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({uiCustomSwitch->heightAnchor().constraintEqualToConstant(10),
                                  uiCustomSwitch->widthAnchor().constraintEqualToConstant(40),
                                  uiCustomSwitch->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
                                  uiCustomSwitch->centerYAnchor().constraintEqualTo(centerYAnchor())});
  }
  // Repeated on each pass, so the inner switch ends up disabled again if other code enabled it.
  // handleTouchUp still moves it by calling animate() directly.
  uiCustomSwitch->setEnabled(false);
  UIButton::layoutSubviews();
}

void SwitchControl::handleTouchDown() {
  if (isHighlightWhenTouch) springBackground(*this, highlightBackgroundColor);
}

void SwitchControl::handleTouchUp() { uiCustomSwitch->animate(); }
