#pragma once

#include "platform/uikit/UIView.h"

/// A cell's selected-background view: a white band, brightest in the middle, over the view's own
/// background colour. Backed by a gradient layer whose stops are set again on every layout.
class SelectedRowView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};
