#pragma once

#include "platform/quartzcore/CGGeometry.h"

/// A device-RGB colour with straight (not premultiplied) alpha; a value, compared by components.
struct CGColor {
  CGFloat red = 0, green = 0, blue = 0, alpha = 1;
  constexpr bool operator==(const CGColor&) const = default;
  CGFloat getAlpha() const { return alpha; }
  CGColor copyWithAlpha(CGFloat a) const { return {red, green, blue, a}; }
};
