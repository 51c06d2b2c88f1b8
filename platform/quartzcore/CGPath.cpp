/*
 * Builds vector paths as a list of elements and answers geometric questions about them. The
 * appending methods also maintain the current point and the start of the subpath, and they make
 * sure that a path begins with a move. Shapes and arcs are reduced to lines and cubic curves
 * through those methods. Queries walk the elements while tracking the current point, since an
 * element stores its end but not its start; hit testing works on the polylines that flattened()
 * produces.
 */
#include "platform/quartzcore/CGPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool CGPathElement::operator==(const CGPathElement& o) const {
  if (type != o.type) return false;
  // Unused slots are compared too. This works because the appending methods zero them and
  // applying() leaves them untouched.
  for (int i = 0; i < 3; ++i)
    if (!(points[i] == o.points[i])) return false;
  return true;
}

namespace {

int pointCount(CGPathElementType t) {
  switch (t) {
    case CGPathElementType::moveToPoint:
    case CGPathElementType::addLineToPoint: return 1;
    case CGPathElementType::addQuadCurveToPoint: return 2;
    case CGPathElementType::addCurveToPoint: return 3;
    case CGPathElementType::closeSubpath: return 0;
  }
  return 0;
}

// Evaluates a cubic with weights that sum to 1; t = 0 gives p0 and t = 1 gives p3.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat t) {
  CGFloat u = 1 - t;
  CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
void cubicExtrema(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, std::vector<CGFloat>& out) {
  CGFloat a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  // derivative / 3 = a t^2 + b t + c
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) out.push_back(-c / b);
    return;
  }
  CGFloat disc = b * b - 4 * a * c;
  if (disc < 0) return;
  CGFloat s = std::sqrt(disc);
  // Roots are appended without a range check, so the callers keep those strictly between 0 and 1.
  out.push_back((-b + s) / (2 * a));
  out.push_back((-b - s) / (2 * a));
}

}  // namespace

CGPath CGPath::rect(const CGRect& r) {
  CGPath p;
  p.addRect(r);
  return p;
}

CGPath CGPath::ellipse(const CGRect& r) {
  CGPath p;
  p.addEllipse(r);
  return p;
}

CGPath CGPath::roundedRect(const CGRect& rect, CGFloat cw, CGFloat ch) {
  CGRect r = rect.standardized();
  // Standardising first keeps the upper bound non-negative, as std::clamp needs. A corner height
  // of 30 on a rectangle 40 high is cut to 20, where the two arcs on a side meet.
  cw = std::clamp(cw, 0.0, r.size.width / 2);
  ch = std::clamp(ch, 0.0, r.size.height / 2);
  CGPath p;
  if (cw == 0 || ch == 0) {
    p.addRect(r);
    return p;
  }
  constexpr CGFloat k = 0.5522847498307936;  // cubic approximation of a quarter circle
  CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Starts after the top-left corner and runs clockwise on a y-down screen, alternating edges and
  // corners. Control points sit the fraction k of the radius from each arc end towards the corner.
  p.moveTo({x0 + cw, y0});
  p.addLineTo({x1 - cw, y0});
  p.addCurveTo({x1 - cw + cw * k, y0}, {x1, y0 + ch - ch * k}, {x1, y0 + ch});
  p.addLineTo({x1, y1 - ch});
  p.addCurveTo({x1, y1 - ch + ch * k}, {x1 - cw + cw * k, y1}, {x1 - cw, y1});
  p.addLineTo({x0 + cw, y1});
  p.addCurveTo({x0 + cw - cw * k, y1}, {x0, y1 - ch + ch * k}, {x0, y1 - ch});
  p.addLineTo({x0, y0 + ch});
  p.addCurveTo({x0, y0 + ch - ch * k}, {x0 + cw - cw * k, y0}, {x0 + cw, y0});
  p.closeSubpath();
  return p;
}

void CGPath::moveTo(CGPoint p) {
  elements_.push_back({CGPathElementType::moveToPoint, {p, {}, {}}});
  // The subpath start is remembered so that closeSubpath() can return the current point to it.
  current_ = subpathStart_ = p;
}

void CGPath::addLineTo(CGPoint p) {
  // With nothing to draw from, the first line only sets the starting point.
  if (elements_.empty()) return moveTo(p);
  elements_.push_back({CGPathElementType::addLineToPoint, {p, {}, {}}});
  current_ = p;
}

void CGPath::addQuadCurveTo(CGPoint c, CGPoint e) {
  // An empty path starts at the control point, so the curve's start and control coincide;
  // addCurveTo() does the same with its first control point.
  if (elements_.empty()) moveTo(c);
  elements_.push_back({CGPathElementType::addQuadCurveToPoint, {c, e, {}}});
  current_ = e;
}

void CGPath::addCurveTo(CGPoint c1, CGPoint c2, CGPoint e) {
  if (elements_.empty()) moveTo(c1);
  elements_.push_back({CGPathElementType::addCurveToPoint, {c1, c2, e}});
  current_ = e;
}

void CGPath::closeSubpath() {
  // Closing an empty path or closing twice in a row adds nothing.
  if (elements_.empty() || elements_.back().type == CGPathElementType::closeSubpath) return;
  elements_.push_back({CGPathElementType::closeSubpath, {}});
  current_ = subpathStart_;
}

void CGPath::addRect(const CGRect& rect) {
  CGRect r = rect.standardized();
  moveTo({r.minX(), r.minY()});
  addLineTo({r.maxX(), r.minY()});
  addLineTo({r.maxX(), r.maxY()});
  addLineTo({r.minX(), r.maxY()});
  closeSubpath();
}

void CGPath::addEllipse(const CGRect& rect) {
  CGRect r = rect.standardized();
  constexpr CGFloat k = 0.5522847498307936;
  // Each of the four curves below covers a quarter turn between the points where the ellipse
  // touches its rectangle.
  CGFloat cx = r.midX(), cy = r.midY(), rx = r.size.width / 2, ry = r.size.height / 2;
  // Starts at the right and runs clockwise on screen, like the platform's oval.
  moveTo({cx + rx, cy});
  addCurveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
  addCurveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
  addCurveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
  addCurveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
  closeSubpath();
}

void CGPath::addArc(CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
  constexpr CGFloat twoPi = 2 * std::numbers::pi;
  CGFloat sweep = end - start;
  if (clockwise) {
    // std::fmod keeps the sign of the sweep, so adding a full turn lands above 0 and at most at
    // 2π. From 3π/2 to 0 the sweep of -3π/2 becomes π/2. The other branch mirrors this into
    // negative sweeps.
    if (sweep < 0) sweep = std::fmod(sweep, twoPi) + twoPi;
    // Tests the original difference, so an arc from 0 to 4π is drawn as one full circle.
    if (end - start >= twoPi) sweep = twoPi;
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, twoPi) - twoPi;
    if (start - end >= twoPi) sweep = -twoPi;
  }
  CGPoint first{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
  // An arc joins an open subpath by a straight line from the current point; otherwise it starts a
  // subpath of its own.
  if (elements_.empty() || elements_.back().type == CGPathElementType::closeSubpath)
    moveTo(first);
  else
    addLineTo(first);
  // One curve per quarter turn at most. The small subtraction stops rounding from splitting an
  // exact quarter in two, and the minimum of 1 keeps the division below valid for a zero sweep.
  int segments = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  CGFloat step = sweep / segments;
  // Control distance relative to the radius; a quarter turn gives about 0.5523, as in
  // addEllipse(). It takes the sign of step, so both directions share the loop.
  CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
  CGFloat a = start;
  for (int i = 0; i < segments; ++i) {
    CGFloat b = a + step;
    CGPoint p0{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
    CGPoint p3{c.x + radius * std::cos(b), c.y + radius * std::sin(b)};
    CGPoint c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
    CGPoint c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
    addCurveTo(c1, c2, p3);
    a = b;
  }
}

void CGPath::addPath(const CGPath& other) {
  // Replaying through the appending methods keeps the current point and subpath start in step with
  // the copied elements.
  for (auto& e : other.elements_) {
    switch (e.type) {
      case CGPathElementType::moveToPoint: moveTo(e.points[0]); break;
      case CGPathElementType::addLineToPoint: addLineTo(e.points[0]); break;
      case CGPathElementType::addQuadCurveToPoint: addQuadCurveTo(e.points[0], e.points[1]); break;
      case CGPathElementType::addCurveToPoint: addCurveTo(e.points[0], e.points[1], e.points[2]); break;
      case CGPathElementType::closeSubpath: closeSubpath(); break;
    }
  }
}

CGRect CGPath::boundingBox() const {
  CGRect box = CGRect::null();
  for (auto& e : elements_)
    for (int i = 0; i < pointCount(e.type); ++i) box = box.unionWith({e.points[i], {0, 0}});
  return box;
}

CGRect CGPath::boundingBoxOfPath() const {
  CGRect box = CGRect::null();
  auto add = [&](CGPoint p) { box = box.unionWith({p, {0, 0}}); };
  CGPoint cur, start;
  for (auto& e : elements_) {
    switch (e.type) {
      case CGPathElementType::moveToPoint:
        cur = start = e.points[0];
        add(cur);
        break;
      case CGPathElementType::addLineToPoint:
        cur = e.points[0];
        add(cur);
        break;
      case CGPathElementType::addQuadCurveToPoint: {
        // Raises the quadratic to an equal cubic by placing each control two thirds of the way
        // from an end to the single control. For x values 0, 3, 6 the new controls are 2 and 4.
        CGPoint c1{cur.x + 2.0 / 3 * (e.points[0].x - cur.x), cur.y + 2.0 / 3 * (e.points[0].y - cur.y)};
        CGPoint c2{e.points[1].x + 2.0 / 3 * (e.points[0].x - e.points[1].x),
                   e.points[1].y + 2.0 / 3 * (e.points[0].y - e.points[1].y)};
        std::vector<CGFloat> ts;
        cubicExtrema(cur.x, c1.x, c2.x, e.points[1].x, ts);
        cubicExtrema(cur.y, c1.y, c2.y, e.points[1].y, ts);
        for (CGFloat t : ts)
          if (t > 0 && t < 1) add(cubicAt(cur, c1, c2, e.points[1], t));
        cur = e.points[1];
        add(cur);
        break;
      }
      case CGPathElementType::addCurveToPoint: {
        std::vector<CGFloat> ts;
        cubicExtrema(cur.x, e.points[0].x, e.points[1].x, e.points[2].x, ts);
        cubicExtrema(cur.y, e.points[0].y, e.points[1].y, e.points[2].y, ts);
        // A curve can only pass its end points at a turning point, so these and the end are
        // enough. With y values 0, 1, 1, 0 the box reaches 0.75, not 1.
        for (CGFloat t : ts)
          if (t > 0 && t < 1) add(cubicAt(cur, e.points[0], e.points[1], e.points[2], t));
        cur = e.points[2];
        add(cur);
        break;
      }
      // A segment that follows the close without a move starts here, and its extrema depend on
      // that point.
      case CGPathElementType::closeSubpath: cur = start; break;
    }
  }
  return box;
}

CGPath CGPath::applying(const CGAffineTransform& t) const {
  CGPath p = *this;
  // Moving the end and control points is enough, because an affine transform of a curve equals the
  // curve of its transformed points.
  for (auto& e : p.elements_)
    for (int i = 0; i < pointCount(e.type); ++i) e.points[i] = ::applying(e.points[i], t);
  // These move too; otherwise later appends or a close would continue from the old position.
  p.current_ = ::applying(current_, t);
  p.subpathStart_ = ::applying(subpathStart_, t);
  return p;
}

CGPath CGPath::reversed() const {
  // Split into subpaths of (start, segments, closed), then emit each backwards.
  struct Segment {
    CGPathElementType type;
    // The start is kept because it becomes the segment's end when run backwards. An open subpath
    // A, B, C comes out as C, B, A.
    CGPoint from;
    CGPoint c1, c2;
  };
  struct Sub {
    CGPoint start;
    std::vector<Segment> segs;
    bool closed = false;
    CGPoint end;
  };
  std::vector<Sub> subs;
  CGPoint cur;
  for (auto& e : elements_) {
    switch (e.type) {
      case CGPathElementType::moveToPoint:
        subs.push_back({e.points[0], {}, false, e.points[0]});
        cur = e.points[0];
        break;
      case CGPathElementType::addLineToPoint:
        subs.back().segs.push_back({e.type, cur, {}, {}});
        cur = e.points[0];
        break;
      case CGPathElementType::addQuadCurveToPoint:
        subs.back().segs.push_back({e.type, cur, e.points[0], {}});
        cur = e.points[1];
        break;
      case CGPathElementType::addCurveToPoint:
        subs.back().segs.push_back({e.type, cur, e.points[0], e.points[1]});
        cur = e.points[2];
        break;
      case CGPathElementType::closeSubpath:
        if (!subs.empty()) subs.back().closed = true;
        cur = subs.empty() ? cur : subs.back().start;
        break;
    }
    if (!subs.empty()) subs.back().end = cur;
  }
  CGPath out;
  // The order of the subpaths is reversed as well, so the last one comes out first.
  for (auto s = subs.rbegin(); s != subs.rend(); ++s) {
    out.moveTo(s->closed && !s->segs.empty() ? s->end : s->end);
    for (auto g = s->segs.rbegin(); g != s->segs.rend(); ++g) {
      switch (g->type) {
        case CGPathElementType::addLineToPoint: out.addLineTo(g->from); break;
        case CGPathElementType::addQuadCurveToPoint: out.addQuadCurveTo(g->c1, g->from); break;
        // Running a cubic backwards swaps its two control points; a quadratic has just one and
        // keeps it.
        case CGPathElementType::addCurveToPoint: out.addCurveTo(g->c2, g->c1, g->from); break;
        default: break;
      }
    }
    if (s->closed) out.closeSubpath();
  }
  return out;
}

std::vector<CGPath::Polyline> CGPath::flattened(CGFloat tolerance) const {
  std::vector<Polyline> out;
  CGPoint cur;
  auto ensure = [&] {
    if (out.empty()) out.push_back({{cur}, false});
  };
  for (auto& e : elements_) {
    switch (e.type) {
      case CGPathElementType::moveToPoint:
        cur = e.points[0];
        // A move with nothing after it still yields a polyline of one point.
        out.push_back({{cur}, false});
        break;
      case CGPathElementType::addLineToPoint:
        ensure();
        cur = e.points[0];
        out.back().points.push_back(cur);
        break;
      case CGPathElementType::addQuadCurveToPoint:
      case CGPathElementType::addCurveToPoint: {
        ensure();
        CGPoint c1, c2, end;
        if (e.type == CGPathElementType::addQuadCurveToPoint) {
          end = e.points[1];
          c1 = {cur.x + 2.0 / 3 * (e.points[0].x - cur.x), cur.y + 2.0 / 3 * (e.points[0].y - cur.y)};
          c2 = {end.x + 2.0 / 3 * (e.points[0].x - end.x), end.y + 2.0 / 3 * (e.points[0].y - end.y)};
        } else {
          c1 = e.points[0];
          c2 = e.points[1];
          end = e.points[2];
        }
        // The length of the control polygon is never less than that of the curve, and it is cheap
        // to compute.
        CGFloat len = std::hypot(c1.x - cur.x, c1.y - cur.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                      std::hypot(end.x - c2.x, end.y - c2.y);
        // The step count grows with the square root of length over tolerance: 100 at 0.25 gives
        // 20. The floor on tolerance prevents division by zero, and the cap of 200 bounds the work
        // on huge curves.
        int n = std::clamp(int(std::ceil(std::sqrt(len / std::max(tolerance, 1e-3)))), 1, 200);
        // Starts at 1 because the polyline already holds the curve's first point; the last step
        // has t = 1 and lands on the end.
        for (int i = 1; i <= n; ++i) out.back().points.push_back(cubicAt(cur, c1, c2, end, CGFloat(i) / n));
        cur = end;
        break;
      }
      case CGPathElementType::closeSubpath:
        if (!out.empty()) {
          // The first point is not repeated at the end, so users of the polyline must join last to
          // first themselves.
          out.back().closed = true;
          cur = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

bool CGPath::contains(CGPoint p, CGPathFillRule rule) const {
  int winding = 0, crossings = 0;
  for (auto& poly : flattened()) {
    auto& pts = poly.points;
    for (size_t i = 0; i < pts.size(); ++i) {
      // The index wraps round, so open subpaths are tested as if closed, as filling does.
      CGPoint a = pts[i], b = pts[(i + 1) % pts.size()];
      // Counting one end as inclusive makes a vertex level with p count once where the outline
      // passes through. Horizontal edges fail the test, so the division below cannot be by zero.
      if ((a.y <= p.y) != (b.y <= p.y)) {
        CGFloat x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
        // Only crossings to the right of p count. In a square from 0 to 10, the point (5, 5) meets
        // the edge at x = 10 and skips the one at x = 0.
        if (x > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  // Two nested squares drawn in the same direction give winding 2 and 2 crossings at the centre:
  // inside by the winding rule, outside by even-odd.
  return rule == CGPathFillRule::evenOdd ? (crossings % 2) == 1 : winding != 0;
}
