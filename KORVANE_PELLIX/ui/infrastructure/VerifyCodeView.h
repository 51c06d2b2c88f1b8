#pragma once

#include "platform/uikit/UIView.h"

/// The panel behind a verification code: the brand colour at 90 % over the whole panel.
class VerifyCodeView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};
