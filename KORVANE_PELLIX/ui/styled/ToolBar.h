#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>

// The bar over the pickers of the registration editor and the history filter, and a row
// background with the brand glow.

/// A bar button whose text (in `label`, written by the screen) keeps 20 points from the bar's
/// outer edge: the leading one while `isLeftBarButton`, else the trailing one. The label's
/// constraints go in once; a change of side swaps them at the next pass.
class ToolBarButton : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UILabel> label = UIView::make<UILabel>();
  bool isLeftBarButton = true;

 private:
  bool installed_ = false;
  std::shared_ptr<NSLayoutConstraint> leading_, trailing_;
};

/// The picker bar: light grey at 30 %.
class CustomToolBar : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};

/// A row background over the brand band (its own gradient layer).
class UIViewRow : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};
