/*
 * Keeps a per-environment stack of drawing contexts, whose top receives colours and paths, and the
 * bitmap and PDF sessions that push onto it. Beginning an image or PDF context pushes it and
 * ending takes it off, so the calls must be paired, and an image has to be read before its context
 * ends. The renderer wraps similar steps around a callback without registering an image context.
 * The path code builds outlines into a CGPath; stroke, fill and clip replay it on the top context,
 * or do nothing when the stack is empty.
 */
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIBezierPath.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewState.h"

#include "platform/foundation/Environment.h"

#include <algorithm>
#include <cmath>

namespace {

struct ImageContextInfo {
  std::shared_ptr<CGContext> ctx;
  CGFloat scale;
};

struct GraphicsState {
  std::vector<ImageContextInfo> imageContexts;
  std::shared_ptr<CGContext> pdf;
  std::shared_ptr<Data> pdfTarget;
  std::shared_ptr<std::vector<uint8_t>> pdfBytes;
  CGRect pdfBounds;
  bool pageOpen = false;
};

GraphicsState& gstate() {
  return *Environment::current().shared<GraphicsState>([] { return std::make_shared<GraphicsState>(); });
}

}  // namespace

std::shared_ptr<CGContext> UIGraphicsGetCurrentContext() {
  auto& stack = UIViewState::current().contextStack;
  return stack.empty() ? nullptr : stack.back();
}

// A null context is ignored, so a pop paired with it would take off the context underneath.
void UIGraphicsPushContext(std::shared_ptr<CGContext> ctx) {
  if (ctx) UIViewState::current().contextStack.push_back(std::move(ctx));
}

void UIGraphicsPopContext() {
  auto& stack = UIViewState::current().contextStack;
  if (!stack.empty()) stack.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
  if (scale <= 0) scale = UIWindow::screenScale();
  // Rounds up to whole pixels so the last partly covered one is kept: 10.3 points at scale 2 are
  // 20.6, hence 21 pixels.
  auto ctx =
      CGContext::makeBitmap(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), scale, opaque);
  gstate().imageContexts.push_back({ctx, scale});
  UIGraphicsPushContext(ctx);
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  auto& list = gstate().imageContexts;
  // Gives nothing when another context, such as a PDF, has been pushed above the bitmap.
  if (list.empty() || list.back().ctx != UIGraphicsGetCurrentContext()) return nullptr;
  return UIImage::fromCGImage(list.back().ctx->makeImage(), list.back().scale);
}

void UIGraphicsEndImageContext() {
  auto& list = gstate().imageContexts;
  if (list.empty()) return;
  auto& stack = UIViewState::current().contextStack;
  // Removed by search, not popped, because other contexts may still lie above it.
  auto it = std::find(stack.begin(), stack.end(), list.back().ctx);
  if (it != stack.end()) stack.erase(it);
  list.pop_back();
}

void UIGraphicsBeginPDFContextToData(std::shared_ptr<Data> data, CGRect bounds) {
  auto& g = gstate();
  g.pdfTarget = data ? data : std::make_shared<Data>();
  g.pdfBytes = std::make_shared<std::vector<uint8_t>>();
  g.pdfBounds = bounds;
  g.pdf = CGContext::makePDF(g.pdfBytes, bounds);
  // The view layer's PDF context draws with y down, like every other view context.
  g.pdf->translateBy(0, bounds.height());
  // Together with the shift by the height this maps y to height - y: for a height of 100, y 0
  // lands at 100, the top on PDF's upward axis.
  g.pdf->scaleBy(1, -1);
  g.pageOpen = false;
  UIGraphicsPushContext(g.pdf);
}

void UIGraphicsBeginPDFPage() {
  auto& g = gstate();
  if (!g.pdf) return;
  if (g.pageOpen) g.pdf->endPDFPage();
  g.pdf->beginPDFPage();
  g.pageOpen = true;
}

void UIGraphicsEndPDFContext() {
  auto& g = gstate();
  if (!g.pdf) return;
  if (g.pageOpen) g.pdf->endPDFPage();
  // Closed before the bytes are copied to the target, which is not written until then; the
  // caller's data is complete only after this call.
  g.pdf->closePDF();
  *g.pdfTarget = *g.pdfBytes;
  auto& stack = UIViewState::current().contextStack;
  auto it = std::find(stack.begin(), stack.end(), g.pdf);
  if (it != stack.end()) stack.erase(it);
  g.pdf.reset();
}

void setColor(const UIColor& color) {
  setFillColor(color);
  setStrokeColor(color);
}
void setFillColor(const UIColor& color) {
  if (auto c = UIGraphicsGetCurrentContext()) c->setFillColor(color.cgColor());
}
void setStrokeColor(const UIColor& color) {
  if (auto c = UIGraphicsGetCurrentContext()) c->setStrokeColor(color.cgColor());
}

std::shared_ptr<UIImage> UIGraphicsImageRenderer::image(const std::function<void(CGContext&)>& actions) const {
  CGFloat scale = format_.scale > 0 ? format_.scale : UIWindow::screenScale();
  auto ctx = CGContext::makeBitmap(int(std::ceil(size_.width * scale)), int(std::ceil(size_.height * scale)), scale,
                                   format_.opaque);
  if (format_.opaque) {
    ctx->setFillColor({1, 1, 1, 1});
    ctx->fill({0, 0, size_.width, size_.height});
    ctx->clearOperations();
    // Back to black, so drawing that sets no colour does not come out white on the white ground.
    ctx->setFillColor({0, 0, 0, 1});
  }
  UIGraphicsPushContext(ctx);
  if (actions) actions(*ctx);
  UIGraphicsPopContext();
  return UIImage::fromCGImage(ctx->makeImage(), scale);
}

// ---- UIBezierPath ----

std::shared_ptr<UIBezierPath> UIBezierPath::rect(const CGRect& r) { return fromCGPath(CGPath::rect(r)); }
std::shared_ptr<UIBezierPath> UIBezierPath::ovalIn(const CGRect& r) { return fromCGPath(CGPath::ellipse(r)); }
std::shared_ptr<UIBezierPath> UIBezierPath::roundedRect(const CGRect& r, CGFloat radius) {
  return fromCGPath(CGPath::roundedRect(r, radius, radius));
}

std::shared_ptr<UIBezierPath> UIBezierPath::roundedRect(const CGRect& rect, unsigned corners, CGSize radii) {
  CGRect r = rect.standardized();
  // Radii stop at half the side so that neighbouring corners cannot overlap: a 100 by 40 rectangle
  // with radii 30 by 30 gets rx 30 and ry 20.
  CGFloat rx = std::min(radii.width, r.width() / 2), ry = std::min(radii.height, r.height() / 2);
  constexpr CGFloat k = 0.5522847498307936;
  auto p = make();
  CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  auto tl = corners & UIRectCornerTopLeft, tr = corners & UIRectCornerTopRight;
  auto bl = corners & UIRectCornerBottomLeft, br = corners & UIRectCornerBottomRight;
  // Goes along the top edge to the right, then down and round. A square corner gets offset 0 and
  // no curve; in a rounded one the control points lie k of the radius from the curve's ends
  // towards the corner, close to a quarter ellipse.
  p->move({x0 + (tl ? rx : 0), y0});
  p->addLine({x1 - (tr ? rx : 0), y0});
  if (tr) p->addCurve({x1, y0 + ry}, {x1 - rx + rx * k, y0}, {x1, y0 + ry - ry * k});
  p->addLine({x1, y1 - (br ? ry : 0)});
  if (br) p->addCurve({x1 - rx, y1}, {x1, y1 - ry + ry * k}, {x1 - rx + rx * k, y1});
  p->addLine({x0 + (bl ? rx : 0), y1});
  if (bl) p->addCurve({x0, y1 - ry}, {x0 + rx - rx * k, y1}, {x0, y1 - ry + ry * k});
  p->addLine({x0, y0 + (tl ? ry : 0)});
  if (tl) p->addCurve({x0 + rx, y0}, {x0, y0 + ry - ry * k}, {x0 + rx - rx * k, y0});
  p->close();
  return p;
}

std::shared_ptr<UIBezierPath> UIBezierPath::arc(CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
  auto p = make();
  p->addArc(c, radius, start, end, clockwise);
  return p;
}

std::shared_ptr<UIBezierPath> UIBezierPath::fromCGPath(const CGPath& path) {
  auto p = make();
  p->path_ = path;
  return p;
}

std::shared_ptr<UIBezierPath> UIBezierPath::reversing() const {
  // Copies the whole path object first, so line width, cap, join and fill rule carry over.
  auto p = std::make_shared<UIBezierPath>(*this);
  p->path_ = path_.reversed();
  return p;
}

void UIBezierPath::stroke() const {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  // Saved and restored around the line settings so that they do not leak into the caller's later
  // drawing.
  ctx->saveGState();
  ctx->setLineWidth(lineWidth_);
  ctx->setLineCap(cap_);
  ctx->setLineJoin(join_);
  ctx->beginPath();
  ctx->addPath(path_);
  ctx->strokePath();
  ctx->restoreGState();
}

void UIBezierPath::fill() const {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->beginPath();
  ctx->addPath(path_);
  ctx->fillPath(usesEvenOddFillRule_ ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
}

// Does not save the graphics state: the clip stays for later drawing until the caller restores a
// state saved before.
void UIBezierPath::addClip() const {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->beginPath();
  ctx->addPath(path_);
  ctx->clip(usesEvenOddFillRule_ ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
}
