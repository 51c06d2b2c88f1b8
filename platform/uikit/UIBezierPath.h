#pragma once

#include "platform/quartzcore/CGPath.h"
#include "platform/uikit/UIGeometry.h"

#include <memory>

/// A path with its own line settings, drawn into the current graphics context. A reference
/// type as on the platform: `make` functions give a new one.
class UIBezierPath {
 public:
  static std::shared_ptr<UIBezierPath> make() { return std::make_shared<UIBezierPath>(); }
  static std::shared_ptr<UIBezierPath> rect(const CGRect& r);
  static std::shared_ptr<UIBezierPath> ovalIn(const CGRect& r);
  static std::shared_ptr<UIBezierPath> roundedRect(const CGRect& r, CGFloat cornerRadius);
  static std::shared_ptr<UIBezierPath> roundedRect(const CGRect& r, unsigned corners, CGSize radii);
  /// Clockwise as seen on screen (y down).
  static std::shared_ptr<UIBezierPath> arc(CGPoint center, CGFloat radius, CGFloat start, CGFloat end, bool clockwise);
  static std::shared_ptr<UIBezierPath> fromCGPath(const CGPath& p);

  void move(CGPoint to) { path_.moveTo(to); }
  void addLine(CGPoint to) { path_.addLineTo(to); }
  void addCurve(CGPoint to, CGPoint control1, CGPoint control2) { path_.addCurveTo(control1, control2, to); }
  void addQuadCurve(CGPoint to, CGPoint control) { path_.addQuadCurveTo(control, to); }
  void addArc(CGPoint center, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
    path_.addArc(center, radius, start, end, clockwise);
  }
  void close() { path_.closeSubpath(); }
  void append(const UIBezierPath& other) { path_.addPath(other.path_); }
  void removeAllPoints() { path_ = CGPath(); }
  void apply(const CGAffineTransform& t) { path_ = path_.applying(t); }
  std::shared_ptr<UIBezierPath> reversing() const;

  bool isEmpty() const { return path_.isEmpty(); }
  /// Bounds of the curve, control points left out.
  CGRect bounds() const { return path_.isEmpty() ? CGRect::zero() : path_.boundingBoxOfPath(); }
  CGPoint currentPoint() const { return path_.currentPoint(); }
  bool contains(CGPoint p) const {
    return path_.contains(p, usesEvenOddFillRule_ ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
  }
  const CGPath& cgPath() const { return path_; }
  void setCGPath(CGPath p) { path_ = std::move(p); }

  CGFloat lineWidth() const { return lineWidth_; }
  void setLineWidth(CGFloat w) { lineWidth_ = w; }
  CGLineCap lineCapStyle() const { return cap_; }
  void setLineCapStyle(CGLineCap c) { cap_ = c; }
  CGLineJoin lineJoinStyle() const { return join_; }
  void setLineJoinStyle(CGLineJoin j) { join_ = j; }
  bool usesEvenOddFillRule() const { return usesEvenOddFillRule_; }
  void setUsesEvenOddFillRule(bool e) { usesEvenOddFillRule_ = e; }

  /// Into the current context with the context's colours; nothing outside drawing.
  void stroke() const;
  void fill() const;
  void addClip() const;

 private:
  CGPath path_;
  CGFloat lineWidth_ = 1;
  CGLineCap cap_ = CGLineCap::butt;
  CGLineJoin join_ = CGLineJoin::miter;
  bool usesEvenOddFillRule_ = false;
};
