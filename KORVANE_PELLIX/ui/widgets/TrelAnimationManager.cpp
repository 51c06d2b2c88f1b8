/*
 * Builds unattached Core Animation objects for a check box: stroke and opacity fades, path morphs
 * and a bouncing scale. Every factory starts from the shared duration and an ease-in-out curve,
 * and returns a new object, so a caller may change timing or delegate before adding it to a layer.
 */
#include "KORVANE_PELLIX/ui/widgets/TrelAnimationManager.h"

#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CATransform3D.h"

#include <algorithm>

namespace {
std::shared_ptr<CAMediaTimingFunction> easeInOut() {
  return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeInEaseOut);
}
}  // namespace

std::shared_ptr<CABasicAnimation> TrelAnimationManager::fromZeroToOne(const std::string& keyPath, bool reverse) const {
  auto animation = CABasicAnimation::make(keyPath);
  animation->setFromValue(reverse ? 1.0 : 0.0);
  animation->setToValue(reverse ? 0.0 : 1.0);
  animation->setDuration(animationDuration);
  // Together with the forwards fill mode this keeps the end value on screen; the layer's own
  // property is unchanged and would otherwise show again.
  animation->setRemovedOnCompletion(false);
  animation->setFillMode(CAMediaTimingFillMode::forwards);
  animation->setTimingFunction(easeInOut());
  return animation;
}

std::shared_ptr<CABasicAnimation> TrelAnimationManager::strokeAnimationReverse(bool reverse) const {
  return fromZeroToOne("strokeEnd", reverse);
}

std::shared_ptr<CABasicAnimation> TrelAnimationManager::opacityAnimationReverse(bool reverse) const {
  return fromZeroToOne("opacity", reverse);
}

std::shared_ptr<CABasicAnimation> TrelAnimationManager::morphAnimationFrom(
    const std::shared_ptr<UIBezierPath>& from, const std::shared_ptr<UIBezierPath>& to) const {
  auto animation = CABasicAnimation::make("path");
  animation->setDuration(animationDuration);
  animation->setTimingFunction(easeInOut());
  if (from) animation->setFromValue(from->cgPath());
  if (to) animation->setToValue(to->cgPath());
  return animation;
}

std::shared_ptr<CAKeyframeAnimation> TrelAnimationManager::fillAnimationWithBounces(int bounces, CGFloat amplitude,
                                                                                    bool reverse) const {
  // Zero or negative counts become one, so there is a middle keyframe.
  const int n = std::max(bounces, 1);
  std::vector<CAValue> values;
  std::vector<float> keyTimes;
  auto scale = [](CGFloat factor) { return CAValue(CATransform3DMakeScale(factor, factor, factor)); };
  values.push_back(scale(reverse ? 1 : 0));
  keyTimes.push_back(0);
  // Odd steps overshoot and even ones undershoot, by a shrinking amount. Two bounces of amplitude
  // 0.2 give scales 0, 1.2, 0.9, 1 at times 0, 1/3, 2/3, 1.
  for (int i = 1; i <= n; ++i) {
    values.push_back(scale(i % 2 == 1 ? 1 + amplitude / i : 1 - amplitude / i));
    keyTimes.push_back(float(i) / float(n + 1));
  }
  values.push_back(scale(reverse ? 0.0001 : 1));
  keyTimes.push_back(1);
  auto animation = CAKeyframeAnimation::make("transform");
  animation->setValues(std::move(values));
  animation->setKeyTimes(std::move(keyTimes));
  animation->setRemovedOnCompletion(false);
  animation->setFillMode(CAMediaTimingFillMode::forwards);
  animation->setDuration(animationDuration);
  animation->setTimingFunction(easeInOut());
  return animation;
}
