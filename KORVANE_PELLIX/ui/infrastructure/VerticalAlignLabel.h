#pragma once

#include "platform/uikit/UILabel.h"

/// A label that puts its text at the top, middle or bottom of its bounds. In a right-to-left
/// application the text goes against the right edge of the label's own bounds.
class VerticalAlignLabel : public UILabel {
 public:
  enum class VerticalAlignment { top, middle, bottom };

  using UILabel::UILabel;
  CGRect textRect(const CGRect& bounds, int numberOfLines) const override;
  void drawText(const CGRect& rect) override;

  VerticalAlignment verticalAlignment = VerticalAlignment::top;
};
