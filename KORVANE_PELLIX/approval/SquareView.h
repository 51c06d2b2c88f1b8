#pragma once

#include "platform/uikit/UIView.h"

/// The scan frame of the QR scanner: a clear view that strokes only the four corner marks of its
/// own rectangle, in white. Its frame is also the area a code must lie in to count. Changes of
/// `sizeMultiplier` or `lineWidth` show at the next drawing.
class SquareView : public UIView {
 public:
  using UIView::UIView;

  /// Each leg's length as a fraction of the width (horizontal legs) or height (vertical legs).
  CGFloat sizeMultiplier = 0.15;
  CGFloat lineWidth = 5;

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void draw(const CGRect& rect) override;
  bool drawsContent() const override { return true; }

  /// Strokes the marks into the current context; nothing without one. The top-left corner is two
  /// strokes meeting at the origin, each other corner one stroke of two legs.
  virtual void drawCorners();
};
