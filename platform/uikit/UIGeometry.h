/*
 * Plain value types for insets, offsets, corner masks and inherited view traits that compare
 * member by member, with one helper that applies insets to a rectangle.
 */
#pragma once

#include "platform/quartzcore/CGGeometry.h"

struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
  static constexpr UIEdgeInsets zero() { return {}; }
  constexpr bool operator==(const UIEdgeInsets&) const = default;
};

struct NSDirectionalEdgeInsets {
  CGFloat top = 0, leading = 0, bottom = 0, trailing = 0;
  constexpr bool operator==(const NSDirectionalEdgeInsets&) const = default;
};

struct UIOffset {
  CGFloat horizontal = 0, vertical = 0;
  constexpr bool operator==(const UIOffset&) const = default;
};

// Standardises first, so a rectangle with negative width or height is inset from its real top-left
// corner. {0, 0, 100, 50} with top 10, left 5, bottom 10, right 5 gives {5, 10, 90, 30}. Nothing
// clamps the size: insets wider than the rectangle leave a negative width, and negative insets
// grow it.
inline CGRect inset(const CGRect& r, const UIEdgeInsets& i) {
  CGRect s = r.standardized();
  return {s.origin.x + i.left, s.origin.y + i.top, s.size.width - i.left - i.right, s.size.height - i.top - i.bottom};
}

/// Corners of a rounded rectangle, as option bits.
enum UIRectCorner : unsigned {
  UIRectCornerTopLeft = 1 << 0,
  UIRectCornerTopRight = 1 << 1,
  UIRectCornerBottomLeft = 1 << 2,
  UIRectCornerBottomRight = 1 << 3,
  // The four bits above together: 1 + 2 + 4 + 8 = 15.
  UIRectCornerAllCorners = 0xf,
};

enum class UIUserInterfaceStyle { unspecified, light, dark };
enum class UIUserInterfaceLayoutDirection { leftToRight, rightToLeft };
enum class UISemanticContentAttribute { unspecified, playback, spatial, forceLeftToRight, forceRightToLeft };
enum class UIContentSizeCategory {
  extraSmall,
  small,
  medium,
  large,
  extraLarge,
  extraExtraLarge,
  extraExtraExtraLarge
};

/// What a view inherits from its window: style, direction and text size. A value.
struct UITraitCollection {
  UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::light;
  UIUserInterfaceLayoutDirection layoutDirection = UIUserInterfaceLayoutDirection::leftToRight;
  UIContentSizeCategory preferredContentSizeCategory = UIContentSizeCategory::large;
  CGFloat displayScale = 2;
  bool operator==(const UITraitCollection&) const = default;
};
