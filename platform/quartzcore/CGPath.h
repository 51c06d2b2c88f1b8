#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <vector>

enum class CGPathElementType { moveToPoint, addLineToPoint, addQuadCurveToPoint, addCurveToPoint, closeSubpath };

struct CGPathElement {
  CGPathElementType type = CGPathElementType::moveToPoint;
  CGPoint points[3];  // end point last; control points first
  bool operator==(const CGPathElement& o) const;
};

enum class CGLineCap { butt, round, square };
enum class CGLineJoin { miter, round, bevel };
enum class CGPathFillRule { winding, evenOdd };

/// A path as a value: a list of elements. Arcs and ovals become cubic curves, which is what
/// drawing and bounds need; their shape is exact to well under a hundredth of a point.
class CGPath {
 public:
  CGPath() = default;

  static CGPath rect(const CGRect& r);
  static CGPath ellipse(const CGRect& r);
  static CGPath roundedRect(const CGRect& r, CGFloat cornerWidth, CGFloat cornerHeight);

  void moveTo(CGPoint p);
  void addLineTo(CGPoint p);
  void addQuadCurveTo(CGPoint control, CGPoint end);
  void addCurveTo(CGPoint c1, CGPoint c2, CGPoint end);
  void closeSubpath();
  void addRect(const CGRect& r);
  void addEllipse(const CGRect& r);
  /// Angles in radians from the positive x axis; `clockwise` as seen on a y-down screen, so a
  /// clockwise arc runs towards larger angles.
  void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  void addPath(const CGPath& other);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<CGPathElement>& elements() const { return elements_; }
  CGPoint currentPoint() const { return current_; }
  /// Bounds of every point, control points included.
  CGRect boundingBox() const;
  /// Bounds of the curve itself, control points excluded.
  CGRect boundingBoxOfPath() const;
  CGPath applying(const CGAffineTransform& t) const;
  /// Each subpath reversed, in reverse order.
  CGPath reversed() const;
  bool contains(CGPoint p, CGPathFillRule rule = CGPathFillRule::winding) const;
  /// The outline as line segments (curves flattened), one polyline per subpath, with whether it closes.
  struct Polyline {
    std::vector<CGPoint> points;
    bool closed = false;
  };
  std::vector<Polyline> flattened(CGFloat tolerance = 0.1) const;

  bool operator==(const CGPath& o) const { return elements_ == o.elements_; }

 private:
  std::vector<CGPathElement> elements_;
  CGPoint current_;
  CGPoint subpathStart_;
};
