#pragma once

#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIBezierPath.h"

#include <memory>

/// Makes the animations a check box combines into its on and off sequences, each new and not
/// attached, all `animationDuration` long. Made only with a duration.
class TrelAnimationManager {
 public:
  explicit TrelAnimationManager(double animationDuration) : animationDuration(animationDuration) {}

  double animationDuration;

  /// "strokeEnd" from 0 to 1 (1 to 0 reversed), the end value kept, eased in and out.
  std::shared_ptr<CABasicAnimation> strokeAnimationReverse(bool reverse) const;
  /// The same on "opacity".
  std::shared_ptr<CABasicAnimation> opacityAnimationReverse(bool reverse) const;
  /// "path" from one path to the other; an absent path gives no value at that end. Removed when done.
  std::shared_ptr<CABasicAnimation> morphAnimationFrom(const std::shared_ptr<UIBezierPath>& from,
                                                       const std::shared_ptr<UIBezierPath>& to) const;
  /// A uniform scale from 0 through `bounces` overshoots to 1; reversed from 1 to 0.0001 (a layer
  /// scaled to nothing cannot be scaled back), the end value kept. At least one bounce.
  std::shared_ptr<CAKeyframeAnimation> fillAnimationWithBounces(int bounces, CGFloat amplitude, bool reverse) const;

 private:
  std::shared_ptr<CABasicAnimation> fromZeroToOne(const std::string& keyPath, bool reverse) const;
};
