#pragma once

#include "platform/uikit/NSAttributedString.h"

enum NSStringDrawingOptions : unsigned {
  NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
  NSStringDrawingUsesFontLeading = 1 << 1,
  NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

/// The size the text takes within `size` (`CGFloatGreatestFiniteMagnitude` for no limit), measured
/// by the environment's text measurer; without `usesLineFragmentOrigin` it is one line.
CGRect boundingRect(const NSAttributedString& text, CGSize size, unsigned options);
CGRect boundingRect(const std::string& text, CGSize size, unsigned options, const NSAttributes& attributes);
/// One line of `text` with `attributes` (the system font of 12 when none is given, as on the platform).
CGSize sizeWithAttributes(const std::string& text, const NSAttributes& attributes);
/// Into the current graphics context; nothing outside drawing.
void draw(const NSAttributedString& text, const CGRect& rect);
void draw(const std::string& text, const CGRect& rect, const NSAttributes& attributes);
