#pragma once

#include "platform/uikit/UILabel.h"

/// A dialog's title: "Roboto-Medium" 17, centred, in the enabled-text colour, at every layout
/// pass.
class AlertTitle : public UILabel {
 public:
  using UILabel::UILabel;
  void layoutSubviews() override;
};
