#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <memory>

// The radio rows: a text on the left and a check mark on the right over the brand band. The
// screens decide which row is chosen; a row only draws the state it is given. Sub-views and
// constraints go in at the first layout pass; later passes restyle.

/// A 35-point row whose check image always shows; being chosen is its highlight (selected or
/// highlighted) background, which also springs while a finger is down. Its image and title swap
/// sides.
class button_checked : public SpringRowButton {
 public:
  using SpringRowButton::SpringRowButton;
  void layoutSubviews() override;

  std::shared_ptr<label_checked> label = UIView::make<label_checked>();
  std::shared_ptr<UIImageView> imageCheck = UIView::make<UIImageView>();

 private:
  bool installed_ = false;
};

/// What the two check rows share: a check image shown only while `isChecked`, a padded label and
/// a one-point separator under the row, over the brand band.
class CheckedRowButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  bool isChecked() const { return isChecked_; }
  /// Runs `updateCheckImage` after every assignment.
  void setChecked(bool checked);
  /// The check image while checked, none otherwise.
  void updateCheckImage();

  std::shared_ptr<UIView> uiView = UIView::make();  // never added: kept for the screens
  std::shared_ptr<UIImageView> imageCheck;
  std::shared_ptr<UIView> separator = UIView::make(CGRect{0, 0, 300, 1});
  std::shared_ptr<UILabelPadding> label = UIView::make<UILabelPadding>();

 protected:
  CheckedRowButton(UIFactoryKey key, CGFloat checkSide)
      : UIButton(key), imageCheck(UIView::make<UIImageView>(CGRect{0, 0, checkSide, checkSide})) {}
  /// Whether disabling the row clears its check mark.
  virtual bool disablingUnchecks() const = 0;
  /// The row's own parts and their constraints, installed once after the shared ones.
  virtual void installParts() = 0;
  /// The check image's distance from the trailing edge at this pass.
  virtual CGFloat checkInset() const = 0;

 private:
  std::shared_ptr<NSLayoutConstraint> checkTrailing_;
  bool isChecked_ = false;
  bool installed_ = false;
};

/// A check row with a 25-point check mark. Disabled, it is never checked: the next layout pass
/// clears `isChecked`, and enabling it again does not bring the mark back.
class UIButton_Checked : public CheckedRowButton {
 public:
  explicit UIButton_Checked(UIFactoryKey key) : CheckedRowButton(key, 25) {}
  /// The check image's distance from the trailing edge, in points, from the next layout pass.
  int padding = 10;

 protected:
  bool disablingUnchecks() const override { return true; }
  void installParts() override;
  CGFloat checkInset() const override { return padding; }
};

/// A language row: a 30-point flag (`leftImage`, which the screen sets) before the text and the
/// check mark 10 points from the trailing edge. Disabled, it keeps its check mark.
class UIButton_Language_Checked : public CheckedRowButton {
 public:
  explicit UIButton_Language_Checked(UIFactoryKey key) : CheckedRowButton(key, 30) {}
  std::shared_ptr<UIImageView> leftImage = UIView::make<UIImageView>();

 protected:
  bool disablingUnchecks() const override { return false; }
  void installParts() override;
  CGFloat checkInset() const override { return 10; }
};
