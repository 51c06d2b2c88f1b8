#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// The switch rows: a scrolling text on the left and an on/off switch at the trailing end of a
// full-width row over the brand band, with a one-point separator under it. The whole row is the
// touch target: a finger down highlights it (springing to `highlightBackgroundColor`), lifting it
// toggles the switch with its spring, whose end sends the switch's value-changed event. The row
// keeps the highlight after the touch. A layout pass only restyles: parts and constraints go in
// once, and the switch's colours change only when the row's state does, so a pass never reports
// a change nobody made.

/// What the two switch rows share: the label, the separator, the band, the touches and the
/// colours of the switch they toggle. `isEnabled` is the row's own flag (a plain view has none);
/// a disabled row still toggles.
class SwitchRowView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void initWithFrame(CGRect frame) override;
  void layoutSubviews() override;
  void touchesBegan(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void touchesCancelled(const UITouches& touches) override;

  /// Also the actions an interface file may bind.
  void handleTouchDown();
  void handleTouchUp();

  std::shared_ptr<UILabel_Animated_Button_Switch> label = UIView::make<UILabel_Animated_Button_Switch>();
  std::shared_ptr<UIView> separator;
  bool isEnabled = true;
  UIColor highlightBackgroundColor = highlightColor();
  UIColor defaultBackgroundColor = mainBackgroundColor();

 protected:
  /// The switch the row colours and toggles.
  virtual CustomSwitch& toggle() = 0;
  /// The view placed at the trailing end, 40 by 10, `toggleInset()` in.
  virtual std::shared_ptr<UIView> toggleView() = 0;
  virtual CGFloat toggleInset() const = 0;
  virtual bool highlightsOnTouch() const { return true; }

 private:
  bool installed_ = false;
};

/// A row holding the label and a `CustomSwitch` 10 points from its trailing edge; a touch on the
/// switch itself toggles it too.
class UIButton_Switch : public SwitchRowView {
 public:
  using SwitchRowView::SwitchRowView;

  std::shared_ptr<CustomSwitch> uiCustomSwitch = UIView::make<CustomSwitch>();
  // Tags of the owning screen; the row does not read them.
  std::string attributeName;
  int index = 0;
  int section = 0;
  bool isHighlightWhenTouch = true;

 protected:
  CustomSwitch& toggle() override { return *uiCustomSwitch; }
  std::shared_ptr<UIView> toggleView() override { return uiCustomSwitch; }
  CGFloat toggleInset() const override { return 10; }
  bool highlightsOnTouch() const override { return isHighlightWhenTouch; }
};

/// A button holding only a disabled `CustomSwitch` 10 points from its trailing edge, so only the
/// button reacts: the sender the settings screen's actions expect.
class SwitchControl : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;
  void handleTouchDown();
  void handleTouchUp();

  std::shared_ptr<CustomSwitch> uiCustomSwitch = UIView::make<CustomSwitch>();
  bool isHighlightWhenTouch = true;
  UIColor highlightBackgroundColor = highlightColor();
  UIColor defaultBackgroundColor = mainBackgroundColor();

 private:
  bool installed_ = false;
};

/// A row holding the label and a `SwitchControl` at its trailing edge (the control's own inset
/// places the switch), whose switch it toggles; it always highlights.
class UISwitchControl : public SwitchRowView {
 public:
  using SwitchRowView::SwitchRowView;

  std::shared_ptr<SwitchControl> switchControl = UIView::make<SwitchControl>();

 protected:
  CustomSwitch& toggle() override { return *switchControl->uiCustomSwitch; }
  std::shared_ptr<UIView> toggleView() override { return switchControl; }
  CGFloat toggleInset() const override { return 0; }
};
