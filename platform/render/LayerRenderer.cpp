#include "platform/render/LayerRenderer.h"

#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAReplicatorLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIView.h"

#include <cairo.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void trace(cairo_t* cr, const CGPath& p) {
  cairo_new_path(cr);
  for (auto& poly : p.flattened(0.25)) {
    if (poly.points.empty()) continue;
    cairo_move_to(cr, poly.points[0].x, poly.points[0].y);
    for (size_t i = 1; i < poly.points.size(); ++i) cairo_line_to(cr, poly.points[i].x, poly.points[i].y);
    if (poly.closed) cairo_close_path(cr);
  }
}

// The part of the outline between `from` and `to` (fractions of its length), as the stroke ends say.
void traceStroked(cairo_t* cr, const CGPath& p, double from, double to) {
  auto polys = p.flattened(0.25);
  double total = 0;
  for (auto& poly : polys) {
    auto pts = poly.points;
    if (poly.closed && !pts.empty()) pts.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  }
  double a = std::clamp(from, 0.0, 1.0) * total, b = std::clamp(to, 0.0, 1.0) * total, at = 0;
  cairo_new_path(cr);
  if (b <= a) return;
  for (auto& poly : polys) {
    auto pts = poly.points;
    if (poly.closed && !pts.empty()) pts.push_back(pts.front());
    bool drawing = false;
    for (size_t i = 1; i < pts.size(); ++i) {
      double seg = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
      double s0 = at, s1 = at + seg;
      at = s1;
      if (s1 < a || s0 > b || seg == 0) continue;
      double u0 = std::max(0.0, (a - s0) / seg), u1 = std::min(1.0, (b - s0) / seg);
      CGPoint p0{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * u0, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * u0};
      CGPoint p1{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * u1, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * u1};
      if (!drawing) cairo_move_to(cr, p0.x, p0.y);
      cairo_line_to(cr, p1.x, p1.y);
      drawing = true;
    }
  }
}

void source(cairo_t* cr, const CGColor& c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

cairo_surface_t* surfaceFor(const CGImage& image) {
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels().data())), CAIRO_FORMAT_ARGB32,
      image.width(), image.height(), image.width() * 4);
}

void drawContents(cairo_t* cr, const CALayer& l, const CGRect& b) {
  auto img = l.contents();
  if (!img || b.isEmpty()) return;
  double iw = img->width() / std::max(l.contentsScale(), 0.01), ih = img->height() / std::max(l.contentsScale(), 0.01);
  double sx = b.width() / iw, sy = b.height() / ih, ox = 0, oy = 0;
  switch (l.contentsGravity()) {
    case CALayerContentsGravity::resizeAspect: sx = sy = std::min(sx, sy); break;
    case CALayerContentsGravity::resizeAspectFill: sx = sy = std::max(sx, sy); break;
    case CALayerContentsGravity::center: sx = sy = 1; break;
    default: break;
  }
  ox = (b.width() - iw * sx) / 2;
  oy = (b.height() - ih * sy) / 2;
  cairo_save(cr);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_clip(cr);
  cairo_translate(cr, b.minX() + ox, b.minY() + oy);
  cairo_scale(cr, sx * iw / img->width(), sy * ih / img->height());
  cairo_surface_t* s = surfaceFor(*img);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(s);
  cairo_restore(cr);
}

void drawLayer(cairo_t* cr, const CALayer& model, double scale);

// One pass of a running box average over `n` values `step` apart, `half` to each side.
void boxPass(const std::vector<float>& in, std::vector<float>& out, size_t start, size_t n, size_t step, int half) {
  auto at = [&](long i) { return i < 0 || i >= long(n) ? 0.0 : double(in[start + size_t(i) * step]); };
  double sum = 0;
  for (long i = -half; i <= half; ++i) sum += at(i);
  for (long i = 0; i < long(n); ++i) {
    out[start + size_t(i) * step] = float(sum / (2 * half + 1));
    sum += at(i + half + 1) - at(i - half);
  }
}

// A layer's blurred shadow coverage, kept on the model layer: blurring is most of a shadowed
// frame's cost, and a screen redrawn with nothing changed would pay it for every card.
struct ShadowMask {
  CGPath outline;
  double radius = 0;
  double scale = 0;
  CGRect box;
  cairo_surface_t* mask = nullptr;
  ShadowMask() = default;
  ShadowMask(const ShadowMask&) = delete;
  ShadowMask& operator=(const ShadowMask&) = delete;
  ~ShadowMask() {
    if (mask) cairo_surface_destroy(mask);
  }
  bool fits(const CGPath& o, double r, double s) const { return radius == r && scale == s && outline == o; }
};

// The outline's coverage blurred by three box passes each way (close to the platform's Gaussian
// of sigma = radius / 2) at `scale` pixels a point; nothing when too big or empty.
std::shared_ptr<ShadowMask> blurredShadow(const CGPath& outline, double radius, double scale) {
  // Three boxes 2·half+1 wide give the variance of a Gaussian of sigma = radius / 2; the blur
  // reaches 3·half pixels beyond the outline, and the mask no further.
  double sigma = radius * scale / 2;
  int half = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  double margin = (3 * half + 2) / scale;
  CGRect box = outline.boundingBox().insetBy(-margin, -margin);
  int w = int(std::ceil(box.width() * scale)), h = int(std::ceil(box.height() * scale));
  if (w <= 0 || h <= 0 || double(w) * h > 4096.0 * 4096.0) return nullptr;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* mc = cairo_create(mask);
  cairo_scale(mc, scale, scale);
  cairo_translate(mc, -box.minX(), -box.minY());
  trace(mc, outline);
  cairo_set_source_rgba(mc, 0, 0, 0, 1);
  cairo_fill(mc);
  cairo_destroy(mc);
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  if (half > 0) {
    std::vector<float> a(size_t(w) * size_t(h)), b(a.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = data[y * stride + x] / 255.0f;
    for (int pass = 0; pass < 3; ++pass) {
      for (int y = 0; y < h; ++y) boxPass(a, b, size_t(y) * size_t(w), size_t(w), 1, half);
      for (int x = 0; x < w; ++x) boxPass(b, a, size_t(x), size_t(h), size_t(w), half);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        data[y * stride + x] =
            static_cast<unsigned char>(std::lround(std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0.0f, 1.0f) * 255));
    cairo_surface_mark_dirty(mask);
  }
  auto made = std::make_shared<ShadowMask>();
  made->outline = outline;
  made->radius = radius;
  made->scale = scale;
  made->box = box;
  made->mask = mask;
  return made;
}

// Where the layer fills its own outline with an opaque colour, the shadow under it never shows:
// only the bands around the cross surely inside the outline are painted, in whole device
// pixels, which keeps the painting of a card's shadow to its edges. Nothing: paint it whole.
std::vector<CGRect> visibleShadowBands(const cairo_matrix_t& m, const CALayer& l, CGRect painted) {
  if (l.shadowPath() || !l.backgroundColor() || l.backgroundColor()->alpha < 1) return {};
  if (m.xy != 0 || m.yx != 0) return {};
  CGRect b = l.bounds();
  double corner = std::clamp(double(l.cornerRadius()), 0.0, std::min(b.width(), b.height()) / 2);
  auto device = [&](CGRect r, bool outward) {
    double x0 = m.xx * r.minX() + m.x0, x1 = m.xx * r.maxX() + m.x0;
    double y0 = m.yy * r.minY() + m.y0, y1 = m.yy * r.maxY() + m.y0;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (outward)
      return CGRect{std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0), std::ceil(y1) - std::floor(y0)};
    // One device pixel in, clear of the edge's antialiasing.
    x0 = std::ceil(x0) + 1, y0 = std::ceil(y0) + 1, x1 = std::floor(x1) - 1, y1 = std::floor(y1) - 1;
    return CGRect{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  };
  CGRect outer = device(painted, true);
  // The cross: the full width between the corners' heights, the full height between their widths.
  CGRect wide = device(b.insetBy(0, corner), false), tall = device(b.insetBy(corner, 0), false);
  if (wide.width() <= 0 || wide.height() <= 0 || tall.width() <= 0 || tall.height() <= 0) return {};
  CGFloat top = tall.minY(), bottom = tall.maxY(), upper = wide.minY(), lower = wide.maxY();
  std::vector<CGRect> bands{
      {outer.minX(), outer.minY(), outer.width(), top - outer.minY()},
      {outer.minX(), bottom, outer.width(), outer.maxY() - bottom},
      {outer.minX(), top, tall.minX() - outer.minX(), upper - top},
      {tall.maxX(), top, outer.maxX() - tall.maxX(), upper - top},
      {outer.minX(), upper, wide.minX() - outer.minX(), lower - upper},
      {wide.maxX(), upper, outer.maxX() - wide.maxX(), lower - upper},
      {outer.minX(), lower, tall.minX() - outer.minX(), bottom - lower},
      {tall.maxX(), lower, outer.maxX() - tall.maxX(), bottom - lower},
  };
  std::erase_if(bands, [](const CGRect& r) { return r.width() <= 0 || r.height() <= 0; });
  return bands;
}

// The layer's shadow, painted in the shadow colour at no more than the asked opacity, under the
// layer. The blurred coverage is `model`'s until its outline, radius or drawing scale change;
// colour, opacity and offset are applied as it is painted.
void drawShadow(cairo_t* cr, const CGPath& outline, const CALayer& model, const CALayer& l) {
  double opacity = std::clamp(double(l.shadowOpacity()), 0.0, 1.0);
  double radius = std::max(0.0, double(l.shadowRadius()));
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double scale = std::clamp(std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)), 0.25, 8.0);
  auto kept = std::static_pointer_cast<ShadowMask>(model.renderCache());
  if (!kept || !kept->fits(outline, radius, scale)) {
    kept = blurredShadow(outline, radius, scale);
    model.setRenderCache(kept);
  }
  if (!kept) return;
  // Unrotated and unmirrored, the mask goes on whole device pixels: half a pixel of a blurred
  // edge does not show, and an unaligned mask is resampled at every frame.
  const bool aligned = m.xy == 0 && m.yx == 0 && m.xx == scale && m.yy == scale;
  const CGPoint at{l.shadowOffset().width + kept->box.minX(), l.shadowOffset().height + kept->box.minY()};
  auto paint = [&] {
    cairo_save(cr);
    source(cr, *l.shadowColor(), opacity);
    if (aligned) {
      cairo_identity_matrix(cr);
      cairo_mask_surface(cr, kept->mask, std::round(m.xx * at.x + m.x0), std::round(m.yy * at.y + m.y0));
    } else {
      cairo_translate(cr, at.x, at.y);
      cairo_scale(cr, 1 / scale, 1 / scale);
      cairo_mask_surface(cr, kept->mask, 0, 0);
    }
    cairo_restore(cr);
  };
  auto bands = visibleShadowBands(m, l, kept->box.offsetBy(l.shadowOffset().width, l.shadowOffset().height));
  if (bands.empty()) return paint();
  // One rectangle a clip: cairo keeps a pixel-aligned rectangle as a plain box.
  for (auto& band : bands) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, band.minX(), band.minY(), band.width(), band.height());
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    paint();
    cairo_restore(cr);
  }
}

void drawSelfAndSublayers(cairo_t* cr, const CALayer& model, const CALayer& l, double scale) {
  CGRect b = l.bounds();
  CGPath shape = CGPath::roundedRect(b, l.cornerRadius(), l.cornerRadius());
  if (l.shadowOpacity() > 0 && l.shadowColor()) drawShadow(cr, l.shadowPath() ? *l.shadowPath() : shape, model, l);
  if (l.backgroundColor() && l.backgroundColor()->alpha > 0) {
    trace(cr, shape);
    source(cr, *l.backgroundColor());
    cairo_fill(cr);
  }
  if (auto g = dynamic_cast<const CAGradientLayer*>(&l); g && !g->colors().empty()) {
    CGPoint s{b.minX() + g->startPoint().x * b.width(), b.minY() + g->startPoint().y * b.height()};
    CGPoint e{b.minX() + g->endPoint().x * b.width(), b.minY() + g->endPoint().y * b.height()};
    cairo_pattern_t* pat = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
    auto& colors = g->colors();
    for (size_t i = 0; i < colors.size(); ++i) {
      double at = i < g->locations().size() ? g->locations()[i]
                  : colors.size() > 1       ? double(i) / double(colors.size() - 1)
                                            : 0;
      cairo_pattern_add_color_stop_rgba(pat, at, colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha);
    }
    trace(cr, shape);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
  }
  // A view's drawing made at another scale is drawn again at this one: resampled text is soft.
  auto view = std::dynamic_pointer_cast<UIView>(model.delegate().lock());
  if (view && view->drawsContent() && model.contents() && std::abs(model.contentsScale() - scale) > 1e-6)
    view->drawContent(CGContext::makeWrapping(cr));
  else
    drawContents(cr, l, b);
  if (auto t = dynamic_cast<const CATextLayer*>(&l)) {
    NSAttributedString text;
    if (auto a = std::any_cast<NSAttributedString>(&t->attributedString())) {
      text = *a;
    } else if (!t->string().empty()) {
      UIFont font = UIFont::named(t->fontName(), t->fontSize()).value_or(UIFont::systemFont(t->fontSize()));
      NSAttributes attrs{{NSAttributedStringKeys::font, font}};
      if (t->foregroundColor())
        attrs[NSAttributedStringKeys::foregroundColor] = UIColor::fromCGColor(*t->foregroundColor());
      text = NSAttributedString(t->string(), attrs);
    }
    if (text.length() > 0) {
      auto ctx = CGContext::makeWrapping(cr);
      TextMeasurer::Request r;
      r.text = &text;
      r.limit = b.size;
      r.numberOfLines = t->isWrapped() ? 0 : 1;
      auto align = t->alignmentMode() == CATextLayerAlignmentMode::center  ? NSTextAlignment::center
                   : t->alignmentMode() == CATextLayerAlignmentMode::right ? NSTextAlignment::right
                                                                           : NSTextAlignment::left;
      TextMeasurer::current().draw(*ctx, r, b, align);
    }
  }
  if (auto sh = dynamic_cast<const CAShapeLayer*>(&l); sh && sh->path()) {
    if (sh->fillColor()) {
      trace(cr, *sh->path());
      cairo_set_fill_rule(
          cr, sh->fillRule() == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      source(cr, *sh->fillColor());
      cairo_fill(cr);
    }
    if (sh->strokeColor() && sh->lineWidth() > 0) {
      if (sh->strokeStart() <= 0 && sh->strokeEnd() >= 1)
        trace(cr, *sh->path());
      else
        traceStroked(cr, *sh->path(), sh->strokeStart(), sh->strokeEnd());
      cairo_set_line_width(cr, sh->lineWidth());
      cairo_set_line_cap(cr, sh->lineCap() == CGLineCap::round    ? CAIRO_LINE_CAP_ROUND
                             : sh->lineCap() == CGLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                  : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, sh->lineJoin() == CGLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                              : sh->lineJoin() == CGLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                    : CAIRO_LINE_JOIN_MITER);
      source(cr, *sh->strokeColor());
      cairo_stroke(cr);
    }
  }
  cairo_save(cr);
  if (l.masksToBounds()) {
    trace(cr, shape);
    cairo_clip(cr);
  }
  auto subs = model.sublayers();
  std::stable_sort(subs.begin(), subs.end(), [](auto& a, auto& c) { return a->zPosition() < c->zPosition(); });
  int copies = 1;
  CATransform3D step = CATransform3DIdentity;
  if (auto r = dynamic_cast<const CAReplicatorLayer*>(&l)) {
    copies = std::max(r->instanceCount(), 0);
    step = r->instanceTransform();
  }
  CGAffineTransform acc;
  for (int i = 0; i < copies; ++i) {
    cairo_save(cr);
    cairo_matrix_t m{acc.a, acc.b, acc.c, acc.d, acc.tx, acc.ty};
    cairo_transform(cr, &m);
    for (auto& s : subs) drawLayer(cr, *s, scale);
    cairo_restore(cr);
    acc = CATransform3DGetAffineTransform(step).concatenating(acc);
  }
  cairo_restore(cr);
  if (l.borderWidth() > 0 && l.borderColor()) {
    CGFloat w = l.borderWidth();
    trace(cr, CGPath::roundedRect(b.insetBy(w / 2, w / 2).isNull() ? b : b.insetBy(w / 2, w / 2),
                                  std::max(0.0, l.cornerRadius() - w / 2), std::max(0.0, l.cornerRadius() - w / 2)));
    cairo_set_line_width(cr, w);
    source(cr, *l.borderColor());
    cairo_stroke(cr);
  }
}

void drawLayer(cairo_t* cr, const CALayer& model, double scale) {
  auto shown = model.presentationNow();
  const CALayer& l = *shown;
  if (l.isHidden() || l.opacity() <= 0) return;
  const_cast<CALayer&>(model).markDisplayed();
  cairo_save(cr);
  CGRect b = l.bounds();
  CGAffineTransform t = CGAffineTransform::makeTranslation(-b.origin.x - l.anchorPoint().x * b.size.width,
                                                           -b.origin.y - l.anchorPoint().y * b.size.height)
                            .concatenating(l.affineTransform())
                            .concatenating(CGAffineTransform::makeTranslation(l.position().x, l.position().y));
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(cr, &m);
  bool group = l.opacity() < 1;
  if (group) cairo_push_group(cr);
  if (auto mask = model.mask()) {
    // The layer shows only where its mask layer (in the layer's own space) has alpha.
    cairo_push_group(cr);
    drawSelfAndSublayers(cr, model, l, scale);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    drawLayer(cr, *mask, scale);
    cairo_pattern_t* alpha = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, alpha);
    cairo_pattern_destroy(alpha);
    cairo_pattern_destroy(content);
  } else {
    drawSelfAndSublayers(cr, model, l, scale);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, l.opacity());
  }
  cairo_restore(cr);
}

/// Straight (not premultiplied) RGBA, as the file holds it.
void straightRow(const uint32_t* pixels, int width, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    const unsigned a = p >> 24;
    unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (a != 255 && a != 0) {  // most of a screen is opaque: no division there
      r = std::min(255u, (r * 255 + a / 2) / a);
      g = std::min(255u, (g * 255 + a / 2) / a);
      b = std::min(255u, (b * 255 + a / 2) / a);
    }
    out[x * 4] = static_cast<unsigned char>(r);
    out[x * 4 + 1] = static_cast<unsigned char>(g);
    out[x * 4 + 2] = static_cast<unsigned char>(b);
    out[x * 4 + 3] = static_cast<unsigned char>(a);
  }
}

// A band of rows deflated on its own, row by row through one row's buffer (a phone screen's
// pixels are never copied whole). It ends on a byte boundary (a sync flush), so that bands laid
// end to end are the one stream the file holds; each starts without the last one's window.
struct Band {
  int from = 0, to = 0;
  bool last = false;
  std::vector<unsigned char> out;
  uLong adler = 0;
  bool ok = false;
};

void deflateBand(const CGImage& image, Band& band) {
  z_stream z{};
  // Screenshots are written after every step of a script: speed over size.
  if (deflateInit2(&z, 3, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t width = size_t(image.width());
  std::vector<unsigned char> row(width * 4 + 1, 0);  // a leading 0: no filter
  band.out.resize(deflateBound(&z, row.size() * size_t(band.to - band.from)) + 64);
  z.next_out = band.out.data();
  z.avail_out = uInt(band.out.size());
  band.adler = adler32(0, nullptr, 0);
  bool ok = true;
  const uint32_t* pixels = image.pixels().data();
  for (int y = band.from; ok && y < band.to; ++y) {
    straightRow(pixels + size_t(y) * width, image.width(), row.data() + 1);
    band.adler = adler32(band.adler, row.data(), uInt(row.size()));
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    const int flush = y + 1 < band.to ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const int result = deflate(&z, flush);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      const bool done = flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0;
      if (done) break;
      if (z.avail_out == 0) {
        const size_t used = band.out.size();
        band.out.resize(used * 2);
        z.next_out = band.out.data() + used;
        z.avail_out = uInt(band.out.size() - used);
      }
    }
  }
  band.out.resize(z.total_out);
  band.ok = ok;
  deflateEnd(&z);
}

void putBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

bool writeChunk(FILE* file, const char* type, const std::vector<unsigned char>& head,
                const std::vector<Band>& body = {}, const std::vector<unsigned char>& tail = {}) {
  size_t length = head.size() + tail.size();
  for (const auto& band : body) length += band.out.size();
  if (length > 0x7fffffff) return false;
  std::vector<unsigned char> prefix;
  putBigEndian(prefix, uint32_t(length));
  prefix.insert(prefix.end(), type, type + 4);
  uLong crc = crc32(0, prefix.data() + 4, 4);
  bool ok = std::fwrite(prefix.data(), 1, prefix.size(), file) == prefix.size();
  auto put = [&](const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) return;
    crc = crc32(crc, bytes.data(), uInt(bytes.size()));
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  put(head);
  for (const auto& band : body) put(band.out);
  put(tail);
  std::vector<unsigned char> end;
  putBigEndian(end, uint32_t(crc));
  return ok && std::fwrite(end.data(), 1, end.size(), file) == end.size();
}

// Straight RGBA, eight bits a channel, no interlace. The rows are deflated in bands on several
// threads: deflating a phone screen is most of a screenshot's time.
bool encodePNG(FILE* file, const CGImage& image) {
  const int height = image.height();
  const size_t pixels = size_t(image.width()) * size_t(height);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int count = int(std::clamp<size_t>(std::min<size_t>(cores, 4), 1, std::max<size_t>(1, pixels / 65536)));
  std::vector<Band> bands(size_t(std::min(count, height)));
  for (size_t i = 0; i < bands.size(); ++i) {
    bands[i].from = int(size_t(height) * i / bands.size());
    bands[i].to = int(size_t(height) * (i + 1) / bands.size());
  }
  bands.back().last = true;
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < bands.size(); ++i)
    helpers.emplace_back([&image, &band = bands[i]] { deflateBand(image, band); });
  deflateBand(image, bands[0]);
  for (auto& helper : helpers) helper.join();
  uLong adler = bands[0].adler;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (!bands[i].ok) return false;
    if (i > 0)
      adler = adler32_combine(adler, bands[i].adler,
                              z_off_t((size_t(image.width()) * 4 + 1) * size_t(bands[i].to - bands[i].from)));
  }
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::fwrite(kSignature, 1, sizeof kSignature, file) != sizeof kSignature) return false;
  std::vector<unsigned char> header;
  putBigEndian(header, uint32_t(image.width()));
  putBigEndian(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth, RGBA, deflate, adaptive filters, no interlace
  std::vector<unsigned char> adlerBytes;
  putBigEndian(adlerBytes, uint32_t(adler));
  return writeChunk(file, "IHDR", header) && writeChunk(file, "IDAT", {0x78, 0x01}, bands, adlerBytes) &&
         writeChunk(file, "IEND", {});
}

}  // namespace

std::shared_ptr<CGImage> LayerRenderer::render(const CALayer& root, CGSize size, CGFloat scale) {
  int w = std::max(1, int(std::ceil(size.width * scale))), h = std::max(1, int(std::ceil(size.height * scale)));
  // Drawn straight into the image's pixels: a phone screen is megabytes, and a second buffer and
  // its copy cost a frame as much as its drawing.
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  const bool direct = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) == w * 4;
  cairo_surface_t* s = direct ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                                    CAIRO_FORMAT_ARGB32, w, h, w * 4)
                              : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, scale, scale);
  // The root is drawn in its own bounds' space, wherever it sits in a parent.
  CGRect b = root.bounds();
  cairo_translate(cr, -b.origin.x, -b.origin.y);
  auto shown = root.presentationNow();
  const_cast<CALayer&>(root).markDisplayed();
  drawSelfAndSublayers(cr, root, *shown, scale);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  if (!direct) {
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      std::memcpy(&px[size_t(y) * size_t(w)], data + size_t(y) * size_t(stride), size_t(w) * 4);
  }
  cairo_surface_destroy(s);
  return CGImage::make(w, h, std::move(px));
}

bool LayerRenderer::writePNG(const CGImage& image, const std::filesystem::path& path) {
  if (image.width() <= 0 || image.height() <= 0) return false;
  // An earlier file is written over in place and then cut to the new length: truncating it first
  // frees its blocks, which on a file system that discards freed blocks waits for the disk.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    return false;
  }
  bool ok = encodePNG(file, image);
  ok = std::fflush(file) == 0 && ok;
  const long length = std::ftell(file);
  ok = length >= 0 && ::ftruncate(fd, length) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::shared_ptr<CGImage> LayerRenderer::snapshot(UIWindow& window, CGFloat scale) {
  window.layoutIfNeeded();
  window.displayIfNeeded();
  auto image = render(*window.layer(), window.bounds().size, scale);
  // Windows above it (the keyboard's) are drawn over it, as the screen shows them.
  auto shown = UIWindow::windows();
  auto at = std::find_if(shown.begin(), shown.end(), [&](auto& w) { return w.get() == &window; });
  if (!image || at == shown.end()) return image;
  for (auto it = std::next(at); it != shown.end(); ++it) {
    auto& above = **it;
    if (above.windowLevel() <= window.windowLevel()) continue;
    above.layoutIfNeeded();
    above.displayIfNeeded();
    CGRect f = above.frame(), own = window.frame();
    auto layer = render(*above.layer(), above.bounds().size, scale);
    if (!layer) continue;
    int dx = int(std::lround((f.origin.x - own.origin.x) * scale)),
        dy = int(std::lround((f.origin.y - own.origin.y) * scale));
    auto pixels = image->pixels();
    const auto& top = layer->pixels();
    for (int y = 0; y < layer->height(); ++y) {
      int ty = y + dy;
      if (ty < 0 || ty >= image->height()) continue;
      for (int x = 0; x < layer->width(); ++x) {
        int tx = x + dx;
        if (tx < 0 || tx >= image->width()) continue;
        uint32_t s = top[size_t(y) * size_t(layer->width()) + size_t(x)];
        unsigned sa = s >> 24;
        if (sa == 0) continue;
        uint32_t& d = pixels[size_t(ty) * size_t(image->width()) + size_t(tx)];
        if (sa == 255) {
          d = s;
          continue;
        }
        // Premultiplied "over".
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          unsigned sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
          out |= std::min(255u, sc + (dc * (255 - sa) + 127) / 255) << shift;
        }
        d = out;
      }
    }
    image = CGImage::make(image->width(), image->height(), std::move(pixels));
  }
  return image;
}

bool LayerRenderer::screenshot(UIWindow& window, const std::filesystem::path& path, CGFloat scale) {
  auto image = snapshot(window, scale);
  return image && writePNG(*image, path);
}
