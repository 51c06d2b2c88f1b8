#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// The thumb of the switch control: a 25-point image that follows the thumb's own corner
/// radius and clipping.
class CustomThumbView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  void layoutSubviews() override;

  std::shared_ptr<UIImageView> thumbImageView = UIView::make<UIImageView>();
};
