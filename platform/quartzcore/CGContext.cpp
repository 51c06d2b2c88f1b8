/*
 * Draws through Cairo behind an interface in the manner of Core Graphics, and logs painting,
 * clipping and text calls as operations. The factories choose a bitmap, a PDF stream, a borrowed
 * cairo_t or no target; without a cairo_t only the state and the log are kept. Graphics states
 * form a stack that moves in step with cairo_save and cairo_restore. A mask clip sends drawing
 * into a Cairo group until its state is restored, and makeImage shows such waiting groups through
 * a composed copy.
 */
#include "platform/quartzcore/CGContext.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstring>

namespace {

// One level of saved state. Colours, line style and alpha wait here until something is painted, so
// they can be read back without a cairo_t too. Dash, blend mode and antialiasing go straight to
// Cairo, where cairo_save and cairo_restore look after them.
struct GState {
  CGColor fill{0, 0, 0, 1};
  CGColor stroke{0, 0, 0, 1};
  CGFloat lineWidth = 1;
  CGLineCap cap = CGLineCap::butt;
  CGLineJoin join = CGLineJoin::miter;
  CGFloat alpha = 1;
  CGInterpolationQuality quality = CGInterpolationQuality::defaultQuality;
  // Only the user's transform; Impl::base is added when the matrix goes to Cairo.
  CGAffineTransform ctm;
  // A mask clip pushes a group that the matching restore composites through the mask.
  std::shared_ptr<CGImage> mask;
  CGRect maskRect;
  CGAffineTransform maskCTM;
  cairo_surface_t* group = nullptr;  // the pushed group's surface (cairo's) while the mask is pending
};

// A surface like `from`, with its pixels and device offset.
cairo_surface_t* copyOf(cairo_surface_t* from) {
  cairo_surface_t* copy = cairo_image_surface_create(
      cairo_image_surface_get_format(from), cairo_image_surface_get_width(from), cairo_image_surface_get_height(from));
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(from, &dx, &dy);
  // A group surface may cover just the clipped area and uses the offset to say where it lies.
  // Without it the copy would be painted in the wrong place.
  cairo_surface_set_device_offset(copy, dx, dy);
  cairo_t* c = cairo_create(copy);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(c, from, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  return copy;
}

cairo_surface_t* surfaceFor(const CGImage& image) {
  // Cairo reads the pixels in place; the image outlives every use within one call.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels().data())), CAIRO_FORMAT_ARGB32,
      image.width(), image.height(), image.width() * 4);
}

cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
  // The closure is the vector owned by Impl::consumer, which therefore has to outlive the PDF
  // surface.
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The state behind one context. A recording context has neither cr nor surface, and a wrapping one
// has cr alone, so methods test these before use.
struct CGContext::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  CGFloat scale = 1;
  bool pdf = false;
  bool closed = false;
  CGRect mediaBox;
  std::shared_ptr<std::vector<uint8_t>> consumer;
  // Begins with one state that restoreGState refuses to pop, so gs() always finds an element.
  std::vector<GState> stack{GState{}};
  CGPath path;
  CGAffineTransform base;  // device mapping under the user's transform

  GState& gs() { return stack.back(); }
  void applyMatrix() {
    if (!cr) return;
    // The user's transform acts first, then the device mapping. The six numbers go over in the
    // same order because cairo_matrix_t lists xx, yx, xy, yy, x0, y0.
    CGAffineTransform m = gs().ctm.concatenating(base);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_set_matrix(cr, &cm);
  }
  // The two alphas multiply: a colour at 0.5 under a context alpha of 0.5 paints at 0.25.
  void source(const CGColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * gs().alpha); }
  void tracePath(const CGPath& p) {
    // Clears what an earlier call may have left, since Cairo's path isn't part of its saved state.
    // The points are in user space and are mapped by the matrix in force now, not by the one at
    // the time they were added.
    cairo_new_path(cr);
    for (auto& e : p.elements()) {
      switch (e.type) {
        case CGPathElementType::moveToPoint: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
        case CGPathElementType::addLineToPoint: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
        case CGPathElementType::addQuadCurveToPoint: {
          // Cairo has no quadratic curves, so the control point is split into two cubic ones, each
          // two thirds of the way from an end to it. With x at 0, control 3 and end 6 they fall on
          // 2 and 4.
          double x0, y0;
          cairo_get_current_point(cr, &x0, &y0);
          CGPoint c = e.points[0], end = e.points[1];
          cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), end.x + 2.0 / 3 * (c.x - end.x),
                         end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
          break;
        }
        case CGPathElementType::addCurveToPoint:
          cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
          break;
        case CGPathElementType::closeSubpath: cairo_close_path(cr); break;
      }
    }
  }
  void strokeSettings() {
    cairo_set_line_width(cr, gs().lineWidth);
    cairo_set_line_cap(cr, gs().cap == CGLineCap::round    ? CAIRO_LINE_CAP_ROUND
                           : gs().cap == CGLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, gs().join == CGLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                            : gs().join == CGLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
  }
  // Paints the source set on `c` through the mask of `st`.
  void paintThroughMask(cairo_t* c, const GState& st) const {
    cairo_save(c);
    // Uses the transform stored when the clip was set, since the current one may have changed
    // before the restore.
    CGAffineTransform m = st.maskCTM.concatenating(base);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_set_matrix(c, &cm);
    cairo_translate(c, st.maskRect.minX(), st.maskRect.minY());
    // Stretches the mask over its rectangle: 50 mask pixels across a width of 100 give a scale of
    // 2.
    cairo_scale(c, st.maskRect.width() / st.mask->width(), st.maskRect.height() / st.mask->height());
    cairo_surface_t* ms = surfaceFor(*st.mask);
    // Cairo takes the mask's alpha channel as coverage, so its colours play no part.
    cairo_mask_surface(c, ms, 0, 0);
    cairo_surface_destroy(ms);
    cairo_restore(c);
  }
  void finishMask(GState& st) {
    if (!st.mask || !cr) return;
    // Ends the group and makes it the source. Its placement is fixed at this moment, so the matrix
    // changes for the mask that follow don't move it.
    cairo_pop_group_to_source(cr);
    paintThroughMask(cr, st);
    // Marks the clip as done, so another call can't pop a group that no longer exists.
    st.mask.reset();
    st.group = nullptr;
  }
  // What the bitmap shows with every pending mask clip applied (a new reference); the clips
  // stay pending, so drawing goes on as before.
  cairo_surface_t* shownSurface() const {
    // Works on copies from the innermost group outwards. With groups A and B inside it, B goes
    // through its mask onto a copy of A, and that result goes through A's mask onto a copy of the
    // bitmap.
    std::vector<const GState*> masked;
    for (auto& st : stack)
      if (st.mask && st.group) masked.push_back(&st);
    // Taking a reference lets the caller destroy the result in either case.
    if (masked.empty()) return cairo_surface_reference(surface);
    cairo_surface_t* composed = nullptr;  // the inner levels so far, onto their parent
    for (size_t i = masked.size(); i-- > 0;) {
      cairo_surface_flush(masked[i]->group);
      cairo_surface_t* under = copyOf(i == 0 ? surface : masked[i - 1]->group);
      cairo_t* c = cairo_create(under);
      cairo_set_source_surface(c, composed ? composed : masked[i]->group, 0, 0);
      paintThroughMask(c, *masked[i]);
      cairo_destroy(c);
      // The previous level has been painted into the new copy and is no longer needed.
      if (composed) cairo_surface_destroy(composed);
      composed = under;
    }
    return composed;
  }
};

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<CGContext> CGContext::makeBitmap(int w, int h, CGFloat scale, bool opaque) {
  auto impl = std::make_unique<Impl>();
  // Sizes are in pixels and at least 1. A width of 200 at scale 2 therefore spans 100 user units,
  // and a scale of zero or less counts as 1.
  impl->width = std::max(w, 1);
  impl->height = std::max(h, 1);
  impl->scale = scale > 0 ? scale : 1;
  impl->surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, impl->width, impl->height);
  impl->cr = cairo_create(impl->surface);
  impl->base = CGAffineTransform::makeScale(impl->scale, impl->scale);
  impl->applyMatrix();
  return std::make_shared<CGContext>(std::move(impl));
}

std::shared_ptr<CGContext> CGContext::makePDF(std::shared_ptr<std::vector<uint8_t>> consumer, CGRect box) {
  auto impl = std::make_unique<Impl>();
  impl->pdf = true;
  // The context shares ownership of the buffer, because the surface holds just a raw pointer to
  // it. If the caller passes none, a private buffer takes the output.
  impl->consumer = consumer ? consumer : std::make_shared<std::vector<uint8_t>>();
  impl->mediaBox = box.standardized();
  impl->surface = cairo_pdf_surface_create_for_stream(appendToVector, impl->consumer.get(), box.width(), box.height());
  impl->cr = cairo_create(impl->surface);
  // A PDF context's user space has its origin at the bottom left, y up.
  impl->base = CGAffineTransform{1, 0, 0, -1, 0, box.height()};
  impl->applyMatrix();
  return std::make_shared<CGContext>(std::move(impl));
}

std::shared_ptr<CGContext> CGContext::makeWrapping(void* cairoContext) {
  auto impl = std::make_unique<Impl>();
  // Takes its own reference, which the destructor gives back, so the caller's stays valid.
  impl->cr = cairo_reference(static_cast<cairo_t*>(cairoContext));
  cairo_matrix_t m;
  cairo_get_matrix(impl->cr, &m);
  // The matrix already on the cairo_t becomes the device mapping, so ctm() starts as the identity
  // and drawing still lands where the caller had set things up.
  impl->base = CGAffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  return std::make_shared<CGContext>(std::move(impl));
}

std::shared_ptr<CGContext> CGContext::makeRecording() { return std::make_shared<CGContext>(std::make_unique<Impl>()); }

CGContext::~CGContext() {
  // An unclosed PDF is finished first, while the buffer and the cairo_t still exist.
  if (impl_->pdf && !impl_->closed) closePDF();
  if (impl_->cr) cairo_destroy(impl_->cr);
  if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

void* CGContext::cairoContext() const { return impl_->closed ? nullptr : impl_->cr; }

void CGContext::saveGState() {
  GState copy = impl_->gs();
  // The new level must not inherit a waiting mask, or its restore would pop the group that belongs
  // to the level below.
  copy.mask.reset();
  copy.group = nullptr;
  impl_->stack.push_back(copy);
  if (impl_->cr) cairo_save(impl_->cr);
}

void CGContext::restoreGState() {
  // Surplus restores are ignored, which keeps the base state in place.
  if (impl_->stack.size() <= 1) return;
  // Has to come before cairo_restore, because the group was pushed inside this save level and
  // Cairo needs the two nested properly.
  impl_->finishMask(impl_->gs());
  impl_->stack.pop_back();
  if (impl_->cr) cairo_restore(impl_->cr);
  impl_->applyMatrix();
}

void CGContext::translateBy(CGFloat tx, CGFloat ty) { concatenate(CGAffineTransform::makeTranslation(tx, ty)); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy) { concatenate(CGAffineTransform::makeScale(sx, sy)); }
void CGContext::rotate(CGFloat angle) { concatenate(CGAffineTransform::makeRotation(angle)); }
void CGContext::concatenate(const CGAffineTransform& t) {
  // The new transform goes in front of the existing one. After scaling by 2 and translating by 10,
  // the point x = 0 becomes 10 and then 20.
  impl_->gs().ctm = t.concatenating(impl_->gs().ctm);
  impl_->applyMatrix();
}
CGAffineTransform CGContext::ctm() const { return impl_->gs().ctm; }

void CGContext::setFillColor(const CGColor& c) { impl_->gs().fill = c; }
void CGContext::setStrokeColor(const CGColor& c) { impl_->gs().stroke = c; }
CGColor CGContext::fillColor() const { return impl_->gs().fill; }
CGColor CGContext::strokeColor() const { return impl_->gs().stroke; }
void CGContext::setLineWidth(CGFloat w) { impl_->gs().lineWidth = w; }
CGFloat CGContext::lineWidth() const { return impl_->gs().lineWidth; }
void CGContext::setLineCap(CGLineCap cap) { impl_->gs().cap = cap; }
CGLineCap CGContext::lineCap() const { return impl_->gs().cap; }
void CGContext::setLineJoin(CGLineJoin join) { impl_->gs().join = join; }
CGLineJoin CGContext::lineJoin() const { return impl_->gs().join; }
void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
  // An empty list turns dashing off. There is no getter, and a recording context doesn't keep the
  // value.
  if (impl_->cr) cairo_set_dash(impl_->cr, lengths.data(), int(lengths.size()), phase);
}
void CGContext::setAlpha(CGFloat a) { impl_->gs().alpha = a; }
void CGContext::setInterpolationQuality(CGInterpolationQuality q) { impl_->gs().quality = q; }
CGInterpolationQuality CGContext::interpolationQuality() const { return impl_->gs().quality; }
void CGContext::setBlendMode(CGBlendMode m) {
  if (!impl_->cr) return;
  // Blend modes other than these three are drawn as normal source-over.
  cairo_set_operator(impl_->cr, m == CGBlendMode::multiply ? CAIRO_OPERATOR_MULTIPLY
                                : m == CGBlendMode::clear  ? CAIRO_OPERATOR_CLEAR
                                : m == CGBlendMode::copy   ? CAIRO_OPERATOR_SOURCE
                                                           : CAIRO_OPERATOR_OVER);
}
void CGContext::setShouldAntialias(bool a) {
  if (impl_->cr) cairo_set_antialias(impl_->cr, a ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContext::beginPath() { impl_->path = CGPath(); }
void CGContext::move(CGPoint to) { impl_->path.moveTo(to); }
void CGContext::addLine(CGPoint to) { impl_->path.addLineTo(to); }
// The end point comes first in this signature, while CGPath takes the control points first.
void CGContext::addCurve(CGPoint to, CGPoint c1, CGPoint c2) { impl_->path.addCurveTo(c1, c2, to); }
void CGContext::addRect(const CGRect& r) { impl_->path.addRect(r); }
void CGContext::addEllipse(const CGRect& r) { impl_->path.addEllipse(r); }
void CGContext::addPath(const CGPath& p) { impl_->path.addPath(p); }
void CGContext::closePath() { impl_->path.closeSubpath(); }
const CGPath& CGContext::currentPath() const { return impl_->path; }

// Stores the line width and user transform in force at the call, so an operation can be understood
// without replaying the state changes before it. Coordinates stay in user space, and base isn't
// included.
void CGContext::record(CGContextOperation::Kind kind, const CGPath& path, const CGRect& rect,
                       std::optional<CGColor> color) {
  CGContextOperation op;
  op.kind = kind;
  op.path = path;
  op.rect = rect;
  op.color = color;
  op.lineWidth = impl_->gs().lineWidth;
  op.ctm = impl_->gs().ctm;
  operations_.push_back(std::move(op));
}

void CGContext::strokePath() { drawPath(false, true); }
void CGContext::fillPath(CGPathFillRule rule) { drawPath(true, false, rule); }

void CGContext::drawPath(bool fill, bool stroke, CGPathFillRule rule) {
  // Painting uses up the current path, also when there is no target to draw on. The reset makes
  // the member a proper empty path after the move.
  CGPath p = std::move(impl_->path);
  impl_->path = CGPath();
  // Logged before the check for a target, which is what makes a recording context useful. Filling
  // and stroking in one call gives two operations, fill first.
  if (fill) record(CGContextOperation::Kind::fillPath, p, p.boundingBoxOfPath(), impl_->gs().fill);
  if (stroke) record(CGContextOperation::Kind::strokePath, p, p.boundingBoxOfPath(), impl_->gs().stroke);
  if (!impl_->cr || impl_->closed) return;
  auto* cr = impl_->cr;
  if (fill) {
    impl_->tracePath(p);
    cairo_set_fill_rule(cr, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    impl_->source(impl_->gs().fill);
    cairo_fill(cr);
  }
  if (stroke) {
    // Traced again because cairo_fill clears Cairo's path.
    impl_->tracePath(p);
    impl_->strokeSettings();
    impl_->source(impl_->gs().stroke);
    cairo_stroke(cr);
  }
}

void CGContext::fill(const CGRect& r) {
  // Works from its own rectangle, so a path under construction is left alone.
  record(CGContextOperation::Kind::fillRect, CGPath::rect(r), r, impl_->gs().fill);
  if (!impl_->cr || impl_->closed) return;
  impl_->tracePath(CGPath::rect(r));
  impl_->source(impl_->gs().fill);
  cairo_fill(impl_->cr);
}

void CGContext::stroke(const CGRect& r) {
  record(CGContextOperation::Kind::strokeRect, CGPath::rect(r), r, impl_->gs().stroke);
  if (!impl_->cr || impl_->closed) return;
  impl_->tracePath(CGPath::rect(r));
  impl_->strokeSettings();
  impl_->source(impl_->gs().stroke);
  cairo_stroke(impl_->cr);
}

void CGContext::clear(const CGRect& r) {
  record(CGContextOperation::Kind::clearRect, CGPath::rect(r), r, std::nullopt);
  if (!impl_->cr || impl_->closed) return;
  // The save keeps the clearing operator from reaching later drawing.
  cairo_save(impl_->cr);
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_CLEAR);
  impl_->tracePath(CGPath::rect(r));
  cairo_fill(impl_->cr);
  cairo_restore(impl_->cr);
}

void CGContext::strokeLineSegments(const std::vector<CGPoint>& points) {
  CGPath p;
  // Points are taken in pairs, and an odd last one is ignored: five points give two segments.
  // Writing the test as i + 1 also copes with an empty list, where size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    p.moveTo(points[i]);
    p.addLineTo(points[i + 1]);
  }
  // Replaces the path under construction, and strokePath then leaves it empty; the two ellipse
  // methods do the same.
  impl_->path = p;
  strokePath();
}

void CGContext::fillEllipse(const CGRect& r) {
  impl_->path = CGPath::ellipse(r);
  fillPath();
}

void CGContext::strokeEllipse(const CGRect& r) {
  impl_->path = CGPath::ellipse(r);
  strokePath();
}

void CGContext::clip(const CGRect& r) {
  record(CGContextOperation::Kind::clip, CGPath::rect(r), r, std::nullopt);
  if (!impl_->cr || impl_->closed) return;
  impl_->tracePath(CGPath::rect(r));
  // Narrows the clip that is already there; only restoring an earlier state widens it again.
  cairo_clip(impl_->cr);
}

void CGContext::clip(CGPathFillRule rule) {
  // Like painting, clipping uses up the current path.
  CGPath p = std::move(impl_->path);
  impl_->path = CGPath();
  record(CGContextOperation::Kind::clip, p, p.boundingBoxOfPath(), std::nullopt);
  if (!impl_->cr || impl_->closed) return;
  impl_->tracePath(p);
  cairo_set_fill_rule(impl_->cr, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(impl_->cr);
}

void CGContext::clip(const CGRect& rect, const std::shared_ptr<CGImage>& mask) {
  record(CGContextOperation::Kind::clipToMask, CGPath::rect(rect), rect, std::nullopt);
  if (!impl_->cr || impl_->closed || !mask) return;
  // Set before the group is pushed, so the group is confined to the rectangle.
  clip(rect);
  // The call above logged a plain clip of its own; removing it leaves just the clipToMask entry.
  operations_.pop_back();
  auto& st = impl_->gs();
  impl_->finishMask(st);
  st.mask = mask;
  st.maskRect = rect.standardized();
  st.maskCTM = st.ctm;
  // From here on drawing goes into the group and reaches the target when this state is restored.
  cairo_push_group(impl_->cr);
  st.group = cairo_get_group_target(impl_->cr);
}

void CGContext::draw(const std::shared_ptr<CGImage>& image, const CGRect& rect) {
  record(CGContextOperation::Kind::drawImage, CGPath::rect(rect), rect, std::nullopt);
  if (!impl_->cr || impl_->closed || !image) return;
  auto* cr = impl_->cr;
  CGRect r = rect.standardized();
  // A zero width or height would give a scale of 0, which Cairo treats as an invalid matrix and
  // answers with a lasting error on the cairo_t.
  if (r.isEmpty()) return;
  cairo_save(cr);
  cairo_translate(cr, r.minX(), r.minY());
  // After this one unit is one image pixel: a 50-pixel image in a rectangle 100 wide is scaled by
  // 2.
  cairo_scale(cr, r.width() / image->width(), r.height() / image->height());
  cairo_surface_t* s = surfaceFor(*image);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), impl_->gs().quality == CGInterpolationQuality::none
                                                     ? CAIRO_FILTER_NEAREST
                                                     : CAIRO_FILTER_GOOD);
  // The clip stops the paint at the image's edge, since painting alone would cover the whole clip
  // area.
  cairo_rectangle(cr, 0, 0, image->width(), image->height());
  cairo_clip(cr);
  // Images don't pass through source(), so the context's alpha is applied here.
  cairo_paint_with_alpha(cr, impl_->gs().alpha);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

void CGContext::recordText(const std::string& text, const CGRect& rect, std::optional<CGColor> color) {
  // Only adds a log entry; nothing is drawn on the target.
  record(CGContextOperation::Kind::drawText, CGPath(), rect, color);
  operations_.back().text = text;
}

void CGContext::beginPDFPage(std::optional<CGRect> mediaBox) {
  if (!impl_->pdf || impl_->closed) return;
  if (mediaBox) {
    CGRect b = mediaBox->standardized();
    // Cairo wants the size before anything is drawn on the page. The flip below has to follow the
    // new height: on a page 800 high, y = 0 maps to 800 and y = 800 to 0.
    cairo_pdf_surface_set_size(impl_->surface, b.width(), b.height());
    impl_->base = CGAffineTransform{1, 0, 0, -1, 0, b.height()};
    impl_->applyMatrix();
  }
}

void CGContext::endPDFPage() {
  if (!impl_->pdf || impl_->closed) return;
  // Emits the page and starts a blank one.
  cairo_show_page(impl_->cr);
}

void CGContext::closePDF() {
  if (impl_->closed) return;
  // Set first, so drawing calls do nothing from now on. The restores below still work because they
  // don't look at this flag, and they let masks waiting in saved states be composited before the
  // surface is finished.
  impl_->closed = true;
  if (impl_->cr) {
    while (impl_->stack.size() > 1) restoreGState();
    cairo_surface_finish(impl_->surface);
  }
}

std::shared_ptr<CGImage> CGContext::makeImage() const {
  // Only bitmap contexts have pixels to read; the others return null.
  if (!impl_->surface || impl_->pdf) return nullptr;
  cairo_surface_flush(impl_->surface);
  // Drawing under a mask clip still waits in its group: the image shows it through the mask.
  cairo_surface_t* shown = impl_->shownSurface();
  cairo_surface_flush(shown);
  int w = cairo_image_surface_get_width(shown), h = cairo_image_surface_get_height(shown);
  int stride = cairo_image_surface_get_stride(shown);
  // Taken from the shown surface, which has the bitmap's own format even when it is a composed
  // copy.
  bool opaque = cairo_image_surface_get_format(shown) == CAIRO_FORMAT_RGB24;
  const unsigned char* data = cairo_image_surface_get_data(shown);
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    // Goes row by row because Cairo's stride is in bytes and needn't equal the packed width of the
    // output.
    auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    uint32_t* out = px.data() + size_t(y) * size_t(w);
    if (!opaque) {
      std::memcpy(out, row, size_t(w) * sizeof(uint32_t));
      continue;
    }
    // An opaque surface leaves its alpha byte unset.
    for (int x = 0; x < w; ++x) out[x] = row[x] | 0xff000000u;
  }
  // Drops the reference from shownSurface, be it the bitmap itself or a temporary copy.
  cairo_surface_destroy(shown);
  return CGImage::make(w, h, std::move(px));
}

// Set by makeBitmap alone; other contexts report a size of 0 by 0 and a scale of 1.
int CGContext::pixelWidth() const { return impl_->width; }
int CGContext::pixelHeight() const { return impl_->height; }
CGFloat CGContext::scale() const { return impl_->scale; }
