/*
 * Blends and adds the values that animations carry. Both entry points compare the variant index
 * first, so the later std::get on the second value can't throw. Interpolation works component by
 * component, apart from affine transforms, which are split into parts; whatever can't be blended
 * keeps the start value until t reaches 1.
 */
#include "platform/quartzcore/CAValue.h"

#include <cmath>

namespace {

// Doesn't clamp t, so overshooting curves extrapolate: from 0 to 10 at 1.2 gives 12.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Transforms interpolate by their decomposed scale, rotation and translation when they are
// affine, which is what rotating and scaling animations rely on.
CATransform3D lerpTransform(const CATransform3D& a, const CATransform3D& b, double t) {
  if (CATransform3DIsAffine(a) && CATransform3DIsAffine(b)) {
    auto decompose = [](const CATransform3D& m, double& sx, double& sy, double& angle) {
      // The scales are the lengths of the first two rows.
      sx = std::hypot(m.m11, m.m12);
      sy = std::hypot(m.m21, m.m22);
      double det = m.m11 * m.m22 - m.m12 * m.m21;
      if (det < 0) sx = -sx;
      angle = std::atan2(m.m12, m.m11 / (sx == 0 ? 1 : (sx < 0 ? -1 : 1)));
    };
    double asx, asy, aa, bsx, bsy, ba;
    decompose(a, asx, asy, aa);
    decompose(b, bsx, bsy, ba);
    // Halfway from the identity to a quarter turn this gives 45 degrees at full size. Blending the
    // matrix entries instead would give m11 = m12 = 0.5 and shrink the content to about 0.71.
    CATransform3D r = CATransform3DMakeRotation(lerp(aa, ba, t), 0, 0, 1);
    // Scale acts first and rotation second; the translation is then written in directly, so
    // neither of them changes it.
    r = CATransform3DConcat(CATransform3DMakeScale(lerp(asx, bsx, t), lerp(asy, bsy, t), 1), r);
    r.m41 = lerp(a.m41, b.m41, t);
    r.m42 = lerp(a.m42, b.m42, t);
    return r;
  }
  CATransform3D r;
  // Perspective and depth have no such split here, so the sixteen entries are blended one by one
  // through pointers, which needs them to lie next to each other in CATransform3D.
  const double* pa = &a.m11;
  const double* pb = &b.m11;
  double* pr = &r.m11;
  for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], t);
  return r;
}

CGColor lerpColor(const CGColor& a, const CGColor& b, double t) {
  return {lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t), lerp(a.alpha, b.alpha, t)};
}

}  // namespace

CAValue interpolate(const CAValue& from, const CAValue& to, double t) {
  // A change from nil to a colour lands here: it stays nil until t is 1, then jumps.
  if (from.index() != to.index()) return t < 1 ? from : to;
  if (auto a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), t);
  if (auto a = std::get_if<CGPoint>(&from)) {
    auto& b = std::get<CGPoint>(to);
    return CGPoint{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
  }
  if (auto a = std::get_if<CGSize>(&from)) {
    auto& b = std::get<CGSize>(to);
    return CGSize{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
  }
  if (auto a = std::get_if<CGRect>(&from)) {
    auto& b = std::get<CGRect>(to);
    return CGRect{lerp(a->origin.x, b.origin.x, t), lerp(a->origin.y, b.origin.y, t),
                  lerp(a->size.width, b.size.width, t), lerp(a->size.height, b.size.height, t)};
  }
  if (auto a = std::get_if<CGColor>(&from)) return lerpColor(*a, std::get<CGColor>(to), t);
  if (auto a = std::get_if<CATransform3D>(&from)) return lerpTransform(*a, std::get<CATransform3D>(to), t);
  if (auto a = std::get_if<CGPath>(&from)) {
    // Paths of the same shape (same elements) morph point by point; others switch at the end.
    auto& b = std::get<CGPath>(to);
    auto& ea = a->elements();
    auto& eb = b.elements();
    if (ea.size() != eb.size()) return t < 1 ? from : to;
    CGPath out;
    for (size_t i = 0; i < ea.size(); ++i) {
      // A mismatch can turn up after some elements were built; the partial path is dropped and the
      // whole value switches at the end.
      if (ea[i].type != eb[i].type) return t < 1 ? from : to;
      // Blends point k of both elements. Each case below asks only for the points its element type
      // uses.
      auto at = [&](int k) {
        return CGPoint{lerp(ea[i].points[k].x, eb[i].points[k].x, t), lerp(ea[i].points[k].y, eb[i].points[k].y, t)};
      };
      switch (ea[i].type) {
        case CGPathElementType::moveToPoint: out.moveTo(at(0)); break;
        case CGPathElementType::addLineToPoint: out.addLineTo(at(0)); break;
        case CGPathElementType::addQuadCurveToPoint: out.addQuadCurveTo(at(0), at(1)); break;
        case CGPathElementType::addCurveToPoint: out.addCurveTo(at(0), at(1), at(2)); break;
        case CGPathElementType::closeSubpath: out.closeSubpath(); break;
      }
    }
    return out;
  }
  if (auto a = std::get_if<std::vector<CGColor>>(&from)) {
    auto& b = std::get<std::vector<CGColor>>(to);
    // Lists are paired by position, so gradients with different numbers of colours switch at the
    // end.
    if (a->size() != b.size()) return t < 1 ? from : to;
    std::vector<CGColor> r(a->size());
    for (size_t i = 0; i < r.size(); ++i) r[i] = lerpColor((*a)[i], b[i], t);
    return r;
  }
  if (auto a = std::get_if<std::vector<double>>(&from)) {
    auto& b = std::get<std::vector<double>>(to);
    if (a->size() != b.size()) return t < 1 ? from : to;
    std::vector<double> r(a->size());
    for (size_t i = 0; i < r.size(); ++i) r[i] = lerp((*a)[i], b[i], t);
    return r;
  }
  // Reached when both values are nil, among others.
  return t < 1 ? from : to;
}

CAValue addValues(const CAValue& a, const CAValue& b) {
  // Without a common kind there is no sum, so the second value wins.
  if (a.index() != b.index()) return b;
  if (auto x = std::get_if<double>(&a)) return *x + std::get<double>(b);
  if (auto x = std::get_if<CGPoint>(&a)) {
    auto& y = std::get<CGPoint>(b);
    return CGPoint{x->x + y.x, x->y + y.y};
  }
  if (auto x = std::get_if<CGSize>(&a)) {
    auto& y = std::get<CGSize>(b);
    return CGSize{x->width + y.width, x->height + y.height};
  }
  // Concatenation takes the place of a sum: a acts first, then b. The order matters, as swapping
  // the two would move a translation by a scaled amount.
  if (auto x = std::get_if<CATransform3D>(&a)) return CATransform3DConcat(*x, std::get<CATransform3D>(b));
  return b;
}
