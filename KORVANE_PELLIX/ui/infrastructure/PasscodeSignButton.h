#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <memory>

/// A round key of the PIN pads: a digit in `label` or an icon in `iconView` (delete, enter),
/// centred, on the enabled brand band, everything sized from half the key's height.
class PasscodeSignButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<UIImageView> iconView = UIView::make<UIImageView>();
  std::shared_ptr<UILabelPadding_Center> label = UIView::make<UILabelPadding_Center>();

 private:
  bool iconPlaced_ = false;
  bool labelPlaced_ = false;
};
