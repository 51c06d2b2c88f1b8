#pragma once

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// One-point separator lines in the enable colour: whatever height an interface file gave them,
/// they show one point high after layout. Each keeps the one height constraint it installs on its
/// first layout pass (later passes add none).
class horizontalLine : public UILabel {
 public:
  using UILabel::UILabel;
  /// Also clears any text: a text given to the line never shows.
  void layoutSubviews() override;

 private:
  std::shared_ptr<NSLayoutConstraint> height_;
};

class bottomLine : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;

 private:
  std::shared_ptr<NSLayoutConstraint> height_;
};

/// A brand panel with a soft light-grey shadow on all four sides, its shadow path following the
/// bounds at every pass.
class ShadowUIView_Table : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};
