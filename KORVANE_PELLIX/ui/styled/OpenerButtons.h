#pragma once

#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <memory>

// The drop-down openers, the inbox tab buttons and the circular PIN button. Their sub-views and
// constraints go in at the first layout pass; every pass restyles them by their state.

/// A white bordered field with curved corners that opens a picker: the text in `label`, the
/// edition's "dropdown" arrow at the right; border, text and arrow in the disabled colour while
/// disabled.
class ButtonShowDropdown : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UILabel_Dropdown_NoneBold_Button> label = UIView::make<UILabel_Dropdown_NoneBold_Button>();
  std::shared_ptr<UIImageView> rightImage = UIView::make<UIImageView>();

 private:
  bool installed_ = false;
};

/// The same role on the brand band, with a scrolling text and the icons the screen gives
/// (`right_enable_img`, `right_disable_img`; none until given). Highlighted or selected, the
/// highlight colour shows under the band.
class UIButtonOpenDropdown : public HighlightingButton {
 public:
  using HighlightingButton::HighlightingButton;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<UILabel_Animated_DropDownButton> label = UIView::make<UILabel_Animated_DropDownButton>();
  std::shared_ptr<UIImageView> rightImage = UIView::make<UIImageView>();
  std::shared_ptr<UIImage> right_enable_img;
  std::shared_ptr<UIImage> right_disable_img;

 private:
  bool installed_ = false;
};

/// A tab of the inbox: an icon, the title under it and a count badge on the icon's top-right
/// corner. The screen marks the current tab by the button's background: `mainBackgroundColor`
/// shows `img_selected` and an enable-coloured title, `navBarColor` `img_unselected` and a
/// brand-coloured title; any other background keeps the last look. The badge reads "0" from
/// the interface file until the screen writes a count.
class InboxButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<UILabel_Result> label_center = UIView::make<UILabel_Result>();
  std::shared_ptr<UIImageView> image_center = UIView::make<UIImageView>();
  std::shared_ptr<UIView> number_view = UIView::make();
  std::shared_ptr<number_transaction_label> number_transaction = UIView::make<number_transaction_label>();
  std::shared_ptr<UIImage> img_selected;
  std::shared_ptr<UIImage> img_unselected;

 private:
  bool installed_ = false;
  TemplateImage icon_;
};

/// A circular outlined button with the PIN icon: 40 points on a phone, 80 on a pad.
class TouchToPin : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

 private:
  bool installed_ = false;
  TemplateImage icon_;
};
