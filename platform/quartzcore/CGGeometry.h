/*
 * Double-precision points, sizes, rectangles and affine transforms, all inline. Rectangle edge
 * queries go through standardized(), so a negative size reads as the same area measured from the
 * opposite corner. The null rectangle is marked by an infinite origin, and the operations below
 * test for it before doing arithmetic. Transforms treat a point as a row vector, so x' = a*x + c*y
 * + tx and y' = b*x + d*y + ty. CGRect's larger methods are defined after CGAffineTransform
 * because applying() needs the complete type.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  constexpr CGPoint() = default;
  constexpr CGPoint(CGFloat x_, CGFloat y_) : x(x_), y(y_) {}
  static constexpr CGPoint zero() { return {}; }
  constexpr bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  constexpr CGSize() = default;
  constexpr CGSize(CGFloat w, CGFloat h) : width(w), height(h) {}
  static constexpr CGSize zero() { return {}; }
  constexpr bool operator==(const CGSize&) const = default;
};

struct CGVector {
  CGFloat dx = 0;
  CGFloat dy = 0;
  constexpr bool operator==(const CGVector&) const = default;
};

struct CGAffineTransform;

/// A rectangle; a negative size is standardised by every query, like the platform's.
struct CGRect {
  CGPoint origin;
  CGSize size;

  constexpr CGRect() = default;
  constexpr CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
  constexpr CGRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}

  static constexpr CGRect zero() { return {}; }
  /// The null rectangle: what an empty intersection gives.
  static CGRect null() {
    // The infinite origin is what isNull() looks for; the zero size keeps maxX() at infinity.
    constexpr CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    return {inf, inf, 0, 0};
  }
  static CGRect infinite() {
    // The edges land at plus and minus a quarter of the largest double, so they stay finite:
    // isNull() is false and origin plus size cannot overflow.
    constexpr CGFloat big = std::numeric_limits<CGFloat>::max() / 2;
    return {-big / 2, -big / 2, big, big};
  }

  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  // A negative size is not empty: {10, 10, -4, 5} still covers 4 by 5.
  bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

  CGRect standardized() const;
  CGFloat minX() const { return standardized().origin.x; }
  CGFloat minY() const { return standardized().origin.y; }
  // For {10, 0, -4, 2} the standardised origin is 6 and the width 4, so maxX() is 10.
  CGFloat maxX() const {
    auto s = standardized();
    return s.origin.x + s.size.width;
  }
  CGFloat maxY() const {
    auto s = standardized();
    return s.origin.y + s.size.height;
  }
  CGFloat midX() const {
    auto s = standardized();
    return s.origin.x + s.size.width / 2;
  }
  CGFloat midY() const {
    auto s = standardized();
    return s.origin.y + s.size.height / 2;
  }
  // Absolute value, whereas size.width keeps its sign; code that reads size directly has to
  // standardise first.
  CGFloat width() const { return std::fabs(size.width); }
  CGFloat height() const { return std::fabs(size.height); }

  CGRect insetBy(CGFloat dx, CGFloat dy) const;
  CGRect offsetBy(CGFloat dx, CGFloat dy) const;
  CGRect integral() const;
  CGRect unionWith(const CGRect& other) const;
  CGRect intersection(const CGRect& other) const;
  bool intersects(const CGRect& other) const { return !intersection(other).isNull(); }
  bool contains(CGPoint p) const;
  bool contains(const CGRect& other) const;
  CGRect applying(const CGAffineTransform& t) const;

  // Compares the raw fields, so {10, 0, -4, 2} and {6, 0, 4, 2} differ although they cover the
  // same area.
  constexpr bool operator==(const CGRect&) const = default;
};

struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr CGAffineTransform identity() { return {}; }
  static CGAffineTransform makeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
  static CGAffineTransform makeTranslation(CGFloat x, CGFloat y) { return {1, 0, 0, 1, x, y}; }
  /// Positive angles turn clockwise on a y-down screen.
  static CGAffineTransform makeRotation(CGFloat angle) {
    return {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
  }

  // An exact comparison: a rotation by a full turn can leave a tiny sine term and then fails this
  // test.
  bool isIdentity() const { return *this == identity(); }
  /// `this` first, then `other`.
  CGAffineTransform concatenating(const CGAffineTransform& other) const {
    // Matrix product of this and other, so order matters. Scaling by 2 and then moving by 10 takes
    // x = 3 to 16; moving first and scaling second gives 26.
    return {a * other.a + b * other.c,
            a * other.b + b * other.d,
            c * other.a + d * other.c,
            c * other.b + d * other.d,
            tx * other.a + ty * other.c + other.tx,
            tx * other.b + ty * other.d + other.ty};
  }
  // These three put the new step before the existing transform: makeTranslation(10, 0).scaledBy(2,
  // 2) scales x = 3 to 6 and then moves it to 16.
  CGAffineTransform scaledBy(CGFloat sx, CGFloat sy) const { return makeScale(sx, sy).concatenating(*this); }
  CGAffineTransform translatedBy(CGFloat x, CGFloat y) const { return makeTranslation(x, y).concatenating(*this); }
  CGAffineTransform rotated(CGFloat angle) const { return makeRotation(angle).concatenating(*this); }
  /// The inverse; a singular transform comes back unchanged, as on the platform.
  CGAffineTransform inverted() const {
    CGFloat det = a * d - b * c;
    // Guards the divisions below, and only against an exact zero. The caller gets no signal that
    // inversion failed.
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  constexpr bool operator==(const CGAffineTransform&) const = default;
};

inline CGPoint applying(CGPoint p, const CGAffineTransform& t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so tx and ty are left out. A flip or rotation can make the result
// negative.
inline CGSize applying(CGSize s, const CGAffineTransform& t) {
  return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

inline CGRect CGRect::standardized() const {
  if (isNull()) return *this;
  CGRect r = *this;
  // Moves the origin to the smaller edge before flipping the sign: x = 10 with width -4 becomes x
  // = 6 with width 4.
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}
inline CGRect CGRect::insetBy(CGFloat dx, CGFloat dy) const {
  if (isNull()) return *this;
  CGRect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // Insetting a width of 10 by 5 leaves a valid zero-width rectangle; by 6 it gives null. Negative
  // insets grow the rectangle.
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}
inline CGRect CGRect::offsetBy(CGFloat dx, CGFloat dy) const {
  if (isNull()) return *this;
  CGRect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}
inline CGRect CGRect::integral() const {
  if (isNull()) return *this;
  CGRect r = standardized();
  // Rounds the edges outward rather than the size: x = 0.5 with width 1 spans 0.5 to 1.5 and
  // becomes 0 to 2.
  CGFloat x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
  CGFloat x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
inline CGRect CGRect::unionWith(const CGRect& other) const {
  // Null is the neutral element, so a running union can start from null(). Zero-size rectangles
  // still count by position, which the path bounding boxes rely on to add single points.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  CGFloat x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
  CGFloat x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}
inline CGRect CGRect::intersection(const CGRect& other) const {
  if (isNull() || other.isNull()) return null();
  CGFloat x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
  CGFloat x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
  // Strict comparison: rectangles that only share an edge give a zero-width or zero-height result,
  // not null, so intersects() is true for them.
  if (x1 < x0 || y1 < y0) return null();
  return {x0, y0, x1 - x0, y1 - y0};
}
inline bool CGRect::contains(CGPoint p) const {
  if (isNull()) return false;
  // The maximum edges are excluded, so a point on the border of two adjoining rectangles belongs
  // to just one of them.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}
inline bool CGRect::contains(const CGRect& other) const {
  if (isNull() || other.isNull()) return false;
  // Here all edges are inclusive, so a rectangle contains itself.
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}
inline CGRect CGRect::applying(const CGAffineTransform& t) const {
  if (isNull()) return *this;
  CGRect r = standardized();
  // The leading :: is required because the member function of the same name hides the free ones.
  // The result is the upright box around the four moved corners, so turning a unit square by 45
  // degrees and back yields a box of side 2.
  CGPoint corners[4] = {::applying(CGPoint{r.minX(), r.minY()}, t), ::applying(CGPoint{r.maxX(), r.minY()}, t),
                        ::applying(CGPoint{r.minX(), r.maxY()}, t), ::applying(CGPoint{r.maxX(), r.maxY()}, t)};
  CGFloat x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

/// The largest finite value, which text measurement takes as "no limit".
inline constexpr CGFloat CGFloatGreatestFiniteMagnitude = std::numeric_limits<CGFloat>::max();
