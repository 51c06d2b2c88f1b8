#pragma once

#include "platform/quartzcore/CAAnimation.h"

#include <memory>

class NSCoder;
class UIView;

/// The loading, progress and result animations that can be drawn into any host view. Each builder
/// adds its layers to the host's layer, sized from the host's frame as it is when the builder
/// runs; calling one twice adds a second set. The check, cross and plus marks are measured on
/// the width alone, so they expect a square host. No screen calls them yet.
class TarnwellProgress {
 public:
  static void addPulsingDots(UIView& host);
  static void addScalingBars(UIView& host);
  static void addPulse(UIView& host);
  static void addRipple(UIView& host);
  static void addRingPulse(UIView& host);
  static void addMultipleRingPulse(UIView& host);
  static void addDotCircle(UIView& host);
  static void addBarSpinner(UIView& host);
  static void addOrbitingDots(UIView& host);
  static void addArcSpinner(UIView& host);
  /// A host that is still transparent gets its marks 0.25 s late.
  static void addSuccessCheckmark(UIView& host);
  /// Also hides the host one second later, whether the strokes are done or not.
  static void addFailureCross(UIView& host);
  static void addPlusMark(UIView& host);
};

/// Animation classes with no behaviour of their own; neither is made from an archive.
class RotationAnimation : public CABasicAnimation {
 public:
  static std::shared_ptr<RotationAnimation> make() { return std::make_shared<RotationAnimation>(); }
  /// Logs "init(coder:) has not been implemented" and gives nothing.
  static std::shared_ptr<RotationAnimation> makeWithCoder(NSCoder& coder);
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<RotationAnimation>(*this); }
};

class StrokeColorAnimation : public CAKeyframeAnimation {
 public:
  static std::shared_ptr<StrokeColorAnimation> make() { return std::make_shared<StrokeColorAnimation>(); }
  /// Logs "init(coder:) has not been implemented" and gives nothing.
  static std::shared_ptr<StrokeColorAnimation> makeWithCoder(NSCoder& coder);
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<StrokeColorAnimation>(*this); }
};
