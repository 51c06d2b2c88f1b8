#pragma once

#include "platform/uikit/UILabel.h"

/// A label that serves as a rounded card in the brand colour.
class AlertView : public UILabel {
 public:
  using UILabel::UILabel;
  void layoutSubviews() override;
};
