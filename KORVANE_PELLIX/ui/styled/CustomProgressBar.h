#pragma once

#include "platform/uikit/UIProgressView.h"

/// A progress bar with rounded ends, in the enable colour, its progress in the highlight colour
/// once there is any.
class CustomProgressBar : public UIProgressView {
 public:
  using UIProgressView::UIProgressView;
  void layoutSubviews() override;
};
