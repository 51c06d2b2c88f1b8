/*
 * Turns elapsed time into eased progress along a cubic curve whose two inner control points are
 * fixed at construction. Evaluation first searches for the curve parameter that gives the wanted
 * x, then computes y at that parameter.
 */
#include "platform/quartzcore/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

CAMediaTimingFunction::CAMediaTimingFunction(CAMediaTimingFunctionName name) {
  switch (name) {
    case CAMediaTimingFunctionName::linear: points_ = {0.f, 0.f, 1.f, 1.f}; break;
    case CAMediaTimingFunctionName::easeIn: points_ = {0.42f, 0.f, 1.f, 1.f}; break;
    case CAMediaTimingFunctionName::easeOut: points_ = {0.f, 0.f, 0.58f, 1.f}; break;
    case CAMediaTimingFunctionName::easeInEaseOut: points_ = {0.42f, 0.f, 0.58f, 1.f}; break;
    case CAMediaTimingFunctionName::defaultTiming: points_ = {0.25f, 0.1f, 0.25f, 1.f}; break;
  }
}

// The x coordinates are clamped so that x never runs backwards along the curve, which the search
// in evaluate relies on. The y coordinates stay as given, so progress may overshoot 0 or 1.
CAMediaTimingFunction::CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y)
    : points_{std::clamp(c1x, 0.f, 1.f), c1y, std::clamp(c2x, 0.f, 1.f), c2y} {}

std::array<float, 2> CAMediaTimingFunction::getControlPoint(int index) const {
  switch (index) {
    case 0: return {0.f, 0.f};
    case 1: return {points_[0], points_[1]};
    case 2: return {points_[2], points_[3]};
    default: return {1.f, 1.f};
  }
}

double CAMediaTimingFunction::evaluate(double x) const {
  x = std::clamp(x, 0.0, 1.0);
  const double x1 = points_[0], y1 = points_[1], x2 = points_[2], y2 = points_[3];
  // One coordinate of the curve at parameter t; the first end point is 0 and drops out, the last
  // is 1 and leaves t * t * t.
  auto bez = [](double t, double a, double b) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  // With both control points on the diagonal the curve is the identity, so linear timing skips the
  // search.
  if (x1 == y1 && x2 == y2) return x;
  // Bisection keeps the result exact enough and always converges, whatever the control points.
  double lo = 0, hi = 1, t = x;
  // Each round halves the interval holding the parameter. For easeIn and x = 0.6575 it closes in
  // on t = 0.5, where y is 0.375 + 0.125 = 0.5.
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    if (bez(t, x1, x2) < x)
      lo = t;
    else
      hi = t;
  }
  return bez(t, y1, y2);
}
