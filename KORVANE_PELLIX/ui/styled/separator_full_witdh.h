#pragma once

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// A full-width separator line of the approval and SIM screens: tag 998, one point high (the
/// height constraint installed once), in the enable colour.
class separator_full_witdh : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;

 private:
  std::shared_ptr<NSLayoutConstraint> height_;
};
