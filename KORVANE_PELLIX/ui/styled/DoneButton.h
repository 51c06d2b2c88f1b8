#pragma once

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <memory>

/// A button with an icon at its leading edge and its own text label, as wide as its text: the
/// text measured in "Roboto-Medium" 14 (width W, height H) gives W + 40 + H + the icon's width.
/// A title set through the title API shows in `label`; the title itself never shows. The label,
/// the icon and their constraints, the width one included, go in once; later passes update the
/// width.
class DoneButton : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UIImageView> imageLeft = UIView::make<UIImageView>();
  std::shared_ptr<UILabel> label = UIView::make<UILabel>();
  /// True: the icon is whatever was set from outside; false: the edition's "hideArrow".
  bool isBackButton = true;
  /// The font a screen chose for `label`, kept for it; the button does not apply it.
  UIFont setFont = appFont(AppFontKind::regular, 14);

 private:
  bool installed_ = false;
  std::shared_ptr<NSLayoutConstraint> width_;
};

// The animated result marks of the approval screens. Each call adds new shape layers over the
// image view's layer, hidden at first (`strokeEnd` 0) and left drawn when their animation ends;
// nothing removes earlier ones. The drawing scales with the view's width only.

/// The check mark: one stroke of 0.25 s, starting 0.25 s later on a view whose alpha is 0.
void showSuccessMark(UIImageView& self);
/// Queues `drawAnimatedCross` on the main queue 0.1 s from now; nothing when the view is gone by
/// then.
void showFailureMark(UIImageView& self);
/// The cross: two strokes of 0.2 s together, starting 0.1 s later on a view whose alpha is 0.
void drawAnimatedCross(UIImageView& self);
