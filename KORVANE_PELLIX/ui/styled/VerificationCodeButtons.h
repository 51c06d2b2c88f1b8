#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIButton.h"

#include <memory>

// The verification-code choices of the approval screens and their pill-shaped cancel button.
// Each restyles itself at every layout pass; its label and the label's constraints go in once.
// Taps are the screens'.

/// One segment of the row of three codes: the code shows in `label`, never in the title. A left
/// segment (`buttonNum` 1) rounds its left corners, a right one (3) its right corners, by 5
/// points over the bounds of each pass; any other number is square.
class buttonVerifyCode : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UILabelPadding_Center> label = UIView::make<UILabelPadding_Center>();
  double radius = 5;  // kept for the screens: the rounding is always 5
  int buttonNum = 0;
  CGFloat cgPadding = 5;

 private:
  bool installed_ = false;
};

/// A segment whose title stays visible (with 5-point content insets) beside its label.
class buttonVerifyCode2 : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UILabelPadding_Center> label = UIView::make<UILabelPadding_Center>();

 protected:
  /// Between the button's own settings and its title font.
  virtual void shapeCorners() {}

 private:
  bool installed_ = false;
};

/// `buttonVerifyCode2` as a right-hand segment: its right corners rounded by 5 points.
class buttonVerifyCode3 : public buttonVerifyCode2 {
 public:
  using buttonVerifyCode2::buttonVerifyCode2;

 protected:
  void shapeCorners() override;
};

/// The pill-shaped refuse-or-cancel button over the brand band. Disabled, it shows the flat band
/// and the disabled text colour but keeps the border and title colours of its last enabled
/// pass. The button's own title and image placement does not run.
class CancelButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;

  std::shared_ptr<UILabelPadding_Center> label = UIView::make<UILabelPadding_Center>();

 private:
  bool installed_ = false;
};

/// A plain view in the verification-code colour (none when the asset is missing).
class VerificationCodeView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};
