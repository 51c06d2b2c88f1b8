/*
 * Stores a path and the fill and stroke settings for drawing it. Typed accessors cover each
 * property, while the key path overrides handle the path, both colours, the line width and the two
 * stroke ends. Setters store values unchecked, so any range limits are up to the caller or the
 * reader.
 */
#pragma once

#include "platform/quartzcore/CALayer.h"

// A layer that carries a vector path with its own fill and stroke style.
class CAShapeLayer : public CALayer {
 public:
  static std::shared_ptr<CAShapeLayer> make() { return std::make_shared<CAShapeLayer>(); }
  const char* className() const override { return "CAShapeLayer"; }

  // Returns a reference to the member, so a caller that needs the old path after setPath must copy
  // it first.
  const std::optional<CGPath>& path() const { return path_; }
  void setPath(std::optional<CGPath> p) { path_ = std::move(p); }
  /// Opaque black unless set; nothing fills nothing.
  std::optional<CGColor> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<CGColor> c) { fillColor_ = c; }
  CGPathFillRule fillRule() const { return fillRule_; }
  void setFillRule(CGPathFillRule r) { fillRule_ = r; }
  std::optional<CGColor> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<CGColor> c) { strokeColor_ = c; }
  CGFloat lineWidth() const { return lineWidth_; }
  void setLineWidth(CGFloat w) { lineWidth_ = w; }
  CGLineCap lineCap() const { return lineCap_; }
  void setLineCap(CGLineCap c) { lineCap_ = c; }
  CGLineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(CGLineJoin j) { lineJoin_ = j; }
  CGFloat miterLimit() const { return miterLimit_; }
  void setMiterLimit(CGFloat m) { miterLimit_ = m; }
  CGFloat strokeStart() const { return strokeStart_; }
  void setStrokeStart(CGFloat s) { strokeStart_ = s; }
  CGFloat strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(CGFloat e) { strokeEnd_ = e; }
  const std::vector<CGFloat>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::vector<CGFloat> p) { lineDashPattern_ = std::move(p); }

  CAValue valueForKeyPath(const std::string& keyPath) const override;
  void setValueForKeyPath(const CAValue& value, const std::string& keyPath) override;

 protected:
  // A subclass with further fields needs its own override, or its copies would be plain shape
  // layers without them.
  std::shared_ptr<CALayer> clone() const override { return std::make_shared<CAShapeLayer>(*this); }

 private:
  std::optional<CGPath> path_;
  std::optional<CGColor> fillColor_ = CGColor{0, 0, 0, 1};
  CGPathFillRule fillRule_ = CGPathFillRule::winding;
  // No stroke colour by default, in contrast to the black fill, so a line width alone doesn't give
  // the layer a stroke colour.
  std::optional<CGColor> strokeColor_;
  CGFloat lineWidth_ = 1;
  CGLineCap lineCap_ = CGLineCap::butt;
  CGLineJoin lineJoin_ = CGLineJoin::miter;
  CGFloat miterLimit_ = 10;
  // Start and end are fractions of the path's length; 0 and 1 together select the whole path.
  CGFloat strokeStart_ = 0;
  CGFloat strokeEnd_ = 1;
  std::vector<CGFloat> lineDashPattern_;
};
