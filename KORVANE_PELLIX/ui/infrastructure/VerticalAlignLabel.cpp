/*
 * Moves the text rectangle the base label computes to the chosen vertical place, and draws through
 * that same rectangle.
 */
#include "KORVANE_PELLIX/ui/infrastructure/VerticalAlignLabel.h"

CGRect VerticalAlignLabel::textRect(const CGRect& bounds, int numberOfLines) const {
  const CGSize text = UILabel::textRect(bounds, numberOfLines).size;
  const CGFloat free = bounds.size.height - text.height;
  // With bounds 50 high and text 20 high, 30 is free: top adds nothing, middle 15 and bottom 30.
  CGFloat y = bounds.origin.y;
  if (verticalAlignment == VerticalAlignment::middle) y += free / 2;
  if (verticalAlignment == VerticalAlignment::bottom) y += free;
  const bool rightToLeft = userInterfaceLayoutDirection(UISemanticContentAttribute::unspecified) ==
                           UIUserInterfaceLayoutDirection::rightToLeft;
  const CGFloat x = rightToLeft ? this->bounds().size.width - text.width : bounds.origin.x;
  return {x, y, text.width, text.height};
}

void VerticalAlignLabel::drawText(const CGRect& rect) { UILabel::drawText(textRect(rect, numberOfLines())); }
