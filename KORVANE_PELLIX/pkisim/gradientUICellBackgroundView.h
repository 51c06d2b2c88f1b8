#pragma once

#include "platform/uikit/UIView.h"

/// The band behind a certificate row: the brand colour across the row, most opaque in the
/// middle (alpha 0.3, 0.4, 1, 0.4, 0.3 at 0, 0.4, 0.5, 0.6, 1), on a clear background.
class gradientUICellBackgroundView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void awakeFromNib() override;
  void layoutSubviews() override;
};
