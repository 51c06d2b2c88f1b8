#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <string>

/// Fonts and attributed placeholders of the application's look. Stateless; one shared instance
/// per process.
class VEXAUIConfig {
 public:
  static const VEXAUIConfig& shared();

  /// "Roboto-Medium" when `isBold`, else "Roboto-Regular", at `size`. When the named font cannot
  /// be made: the medium system font of `size`, whatever `isBold` says.
  UIFont font(bool isBold, CGFloat size) const;
  /// `text` unchanged, its whole range carrying exactly four attributes: the foreground colour,
  /// the font of `font(isBold, size)`, no underline and a clear background.
  NSAttributedString attributedText(const std::string& text, bool isBold, const UIColor& color, CGFloat size) const;
};
