#pragma once

#include <array>
#include <memory>
#include <string>

enum class CAMediaTimingFunctionName { linear, easeIn, easeOut, easeInEaseOut, defaultTiming };

/// A cubic Bézier from (0, 0) to (1, 1) mapping elapsed to progressed time.
class CAMediaTimingFunction {
 public:
  explicit CAMediaTimingFunction(CAMediaTimingFunctionName name);
  CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y);
  static std::shared_ptr<CAMediaTimingFunction> named(CAMediaTimingFunctionName name) {
    return std::make_shared<CAMediaTimingFunction>(name);
  }

  /// Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1); in single precision, as stored.
  std::array<float, 2> getControlPoint(int index) const;
  /// Progress for a fraction of the duration, both in [0, 1].
  double evaluate(double x) const;

  bool operator==(const CAMediaTimingFunction& o) const { return points_ == o.points_; }

 private:
  std::array<float, 4> points_;  // c1x c1y c2x c2y
};
