#pragma once

#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/quartzcore/CGPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class CGInterpolationQuality { defaultQuality, none, low, medium, high };
enum class CGBlendMode { normal, multiply, clear, copy };

/// One thing drawn, as a test reads it back: in user space as passed, with the transform then in force.
struct CGContextOperation {
  enum class Kind { fillPath, strokePath, fillRect, strokeRect, clearRect, drawImage, drawText, clip, clipToMask };
  Kind kind = Kind::fillPath;
  CGPath path;
  CGRect rect;
  std::optional<CGColor> color;
  CGFloat lineWidth = 1;
  std::string text;
  CGAffineTransform ctm;
};

/// A drawing destination over Cairo: a bitmap, a PDF document or a recording only. Every context
/// also records what it draws. Drawing state (colours, line settings, transform, clip) is saved
/// and restored in pairs, as on the platform.
class CGContext {
 public:
  /// A premultiplied ARGB bitmap of `pixelWidth` × `pixelHeight`; user space is scaled by `scale`.
  static std::shared_ptr<CGContext> makeBitmap(int pixelWidth, int pixelHeight, CGFloat scale, bool opaque = false);
  /// A PDF document written into `*consumer` when the context is closed (or released).
  static std::shared_ptr<CGContext> makePDF(std::shared_ptr<std::vector<uint8_t>> consumer, CGRect mediaBox);
  /// Draws nothing; only records.
  static std::shared_ptr<CGContext> makeRecording();
  /// Draws into a Cairo context someone else made (a `cairo_t*`), in its current transform.
  static std::shared_ptr<CGContext> makeWrapping(void* cairoContext);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  void saveGState();
  void restoreGState();
  void translateBy(CGFloat tx, CGFloat ty);
  void scaleBy(CGFloat sx, CGFloat sy);
  void rotate(CGFloat angle);
  void concatenate(const CGAffineTransform& t);
  CGAffineTransform ctm() const;

  void setFillColor(const CGColor& c);
  void setStrokeColor(const CGColor& c);
  CGColor fillColor() const;
  CGColor strokeColor() const;
  void setLineWidth(CGFloat w);
  CGFloat lineWidth() const;
  void setLineCap(CGLineCap cap);
  CGLineCap lineCap() const;
  void setLineJoin(CGLineJoin join);
  CGLineJoin lineJoin() const;
  void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);
  void setAlpha(CGFloat a);
  void setInterpolationQuality(CGInterpolationQuality q);
  CGInterpolationQuality interpolationQuality() const;
  void setBlendMode(CGBlendMode m);
  void setShouldAntialias(bool a);

  void beginPath();
  void move(CGPoint to);
  void addLine(CGPoint to);
  void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
  void addRect(const CGRect& r);
  void addEllipse(const CGRect& r);
  void addPath(const CGPath& p);
  void closePath();
  const CGPath& currentPath() const;
  void strokePath();
  void fillPath(CGPathFillRule rule = CGPathFillRule::winding);
  void drawPath(bool fill, bool stroke, CGPathFillRule rule = CGPathFillRule::winding);
  void fill(const CGRect& r);
  void stroke(const CGRect& r);
  void clear(const CGRect& r);
  void strokeLineSegments(const std::vector<CGPoint>& points);
  void fillEllipse(const CGRect& r);
  void strokeEllipse(const CGRect& r);
  void clip(const CGRect& r);
  void clip(CGPathFillRule rule = CGPathFillRule::winding);
  /// Limits drawing to where `mask` (scaled into `rect`) has alpha.
  void clip(const CGRect& rect, const std::shared_ptr<CGImage>& mask);
  /// Draws `image` into `rect`, top row at the top (the view system's flipped space).
  void draw(const std::shared_ptr<CGImage>& image, const CGRect& rect);
  /// Records a text run (what the view layer draws) without drawing it.
  void recordText(const std::string& text, const CGRect& rect, std::optional<CGColor> color);

  /// PDF only: pages.
  void beginPDFPage(std::optional<CGRect> mediaBox = std::nullopt);
  void endPDFPage();
  /// Finishes the document (PDF) or the drawing; further drawing does nothing.
  void closePDF();

  /// The bitmap's pixels now (bitmap contexts only).
  std::shared_ptr<CGImage> makeImage() const;
  int pixelWidth() const;
  int pixelHeight() const;
  CGFloat scale() const;

  const std::vector<CGContextOperation>& operations() const { return operations_; }
  void clearOperations() { operations_.clear(); }

  /// The Cairo context underneath (`cairo_t*`), or null for a recording; for the view layer's
  /// text drawing and the renderer.
  void* cairoContext() const;

  struct Impl;
  explicit CGContext(std::unique_ptr<Impl> impl);

 private:
  void record(CGContextOperation::Kind kind, const CGPath& path, const CGRect& rect, std::optional<CGColor> color);
  std::unique_ptr<Impl> impl_;
  std::vector<CGContextOperation> operations_;
};
