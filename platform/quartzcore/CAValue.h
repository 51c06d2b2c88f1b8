#pragma once

#include "platform/quartzcore/CATransform3D.h"
#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/quartzcore/CGPath.h"

#include <variant>
#include <vector>

/// A value an animation carries for a key path: what the platform boxes as an object.
/// Nothing (`std::monostate`) stands for nil, as for an absent colour.
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CGColor, CATransform3D, CGPath,
                             std::vector<CGColor>, std::vector<double>>;

/// The value between `from` and `to` at `t` (0…1, may overshoot); values of different kinds or
/// kinds without interpolation switch at the end.
CAValue interpolate(const CAValue& from, const CAValue& to, double t);
/// `a + b` for kinds that add (numbers, points, sizes, rects, transforms as concatenation).
CAValue addValues(const CAValue& a, const CAValue& b);

inline bool hasValue(const CAValue& v) { return !std::holds_alternative<std::monostate>(v); }
inline double asDouble(const CAValue& v, double fallback = 0) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return fallback;
}
