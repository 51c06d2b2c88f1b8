#pragma once

#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CAValue.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAAnimation;
class CALayer;

/// Told when an animation the layer holds starts and stops; both arrive on the main queue.
class CAAnimationDelegate {
 public:
  virtual ~CAAnimationDelegate() = default;
  virtual void animationDidStart(const std::shared_ptr<CAAnimation>& /*anim*/) {}
  /// `finished` is false when the animation was removed or replaced before its end.
  virtual void animationDidStop(const std::shared_ptr<CAAnimation>& /*anim*/, bool /*finished*/) {}
};

enum class CAMediaTimingFillMode { removed, forwards, backwards, both };

/// The platform's largest finite Float, which screens use for "repeat for ever".
inline constexpr float CAHugeRepeatCount = 3.4028234663852886e38f;

/// An animation as the platform has it: a value with timing that a layer copies on `add`.
/// Subclasses (also the application's own) override `copy()` so the delivered copy keeps its class.
class CAAnimation : public std::enable_shared_from_this<CAAnimation> {
 public:
  virtual ~CAAnimation() = default;
  static std::shared_ptr<CAAnimation> make() { return std::make_shared<CAAnimation>(); }
  virtual std::shared_ptr<CAAnimation> copy() const { return std::make_shared<CAAnimation>(*this); }

  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  float speed() const { return speed_; }
  void setSpeed(float s) { speed_ = s; }
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double t) { timeOffset_ = t; }
  float repeatCount() const { return repeatCount_; }
  void setRepeatCount(float c) { repeatCount_ = c; }
  double repeatDuration() const { return repeatDuration_; }
  void setRepeatDuration(double d) { repeatDuration_ = d; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool a) { autoreverses_ = a; }
  CAMediaTimingFillMode fillMode() const { return fillMode_; }
  void setFillMode(CAMediaTimingFillMode m) { fillMode_ = m; }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
  std::shared_ptr<CAMediaTimingFunction> timingFunction() const { return timingFunction_; }
  void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> f) { timingFunction_ = std::move(f); }
  /// Held strongly, as the platform does, until the animation is released.
  std::shared_ptr<CAAnimationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }

  /// Values stored on the animation by key; copied with it.
  void setValue(std::any value, const std::string& key) { values_[key] = std::move(value); }
  std::any value(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::any{} : found->second;
  }

  /// Time the animation is active for, repeats and reversal included; infinite for ever.
  double activeDuration() const;
  /// The fraction (0…1, after the timing function) at `parentTime` in the holder's time, or nothing
  /// when the animation has no effect then (before its start or after its end without a fill).
  std::optional<double> progress(double parentTime) const;
  /// Local (unscaled) time in the cycle, for groups that hand time on to their children.
  std::optional<double> localTime(double parentTime) const;

  /// Writes the animated values into `presentation` at `parentTime`. `model` gives the layer's
  /// own values for from- or to-less animations.
  virtual void apply(CALayer& /*presentation*/, const CALayer& /*model*/, double /*parentTime*/) const {}

  CAAnimation() = default;
  CAAnimation(const CAAnimation&) = default;

 private:
  friend class CALayer;
  double beginTime_ = 0;
  double duration_ = 0;
  float speed_ = 1;
  double timeOffset_ = 0;
  float repeatCount_ = 0;
  double repeatDuration_ = 0;
  bool autoreverses_ = false;
  CAMediaTimingFillMode fillMode_ = CAMediaTimingFillMode::removed;
  bool removedOnCompletion_ = true;
  std::shared_ptr<CAMediaTimingFunction> timingFunction_;
  std::shared_ptr<CAAnimationDelegate> delegate_;
  std::map<std::string, std::any> values_;
};

class CAPropertyAnimation : public CAAnimation {
 public:
  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  bool isAdditive() const { return additive_; }
  void setAdditive(bool a) { additive_ = a; }
  bool isCumulative() const { return cumulative_; }
  void setCumulative(bool c) { cumulative_ = c; }

 protected:
  CAPropertyAnimation() = default;
  CAPropertyAnimation(const CAPropertyAnimation&) = default;
  /// Writes `value` for the key path, adding to the model value when additive.
  void write(CALayer& presentation, const CALayer& model, const CAValue& value) const;

 private:
  std::string keyPath_;
  bool additive_ = false;
  bool cumulative_ = false;
};

class CABasicAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CABasicAnimation> make(std::string keyPath = {});
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<CABasicAnimation>(*this); }

  const CAValue& fromValue() const { return from_; }
  void setFromValue(CAValue v) { from_ = std::move(v); }
  const CAValue& toValue() const { return to_; }
  void setToValue(CAValue v) { to_ = std::move(v); }
  const CAValue& byValue() const { return by_; }
  void setByValue(CAValue v) { by_ = std::move(v); }

  void apply(CALayer& presentation, const CALayer& model, double parentTime) const override;

  CABasicAnimation() = default;
  CABasicAnimation(const CABasicAnimation&) = default;

 private:
  CAValue from_, to_, by_;
};

enum class CAAnimationCalculationMode { linear, discrete, paced, cubic, cubicPaced };

class CAKeyframeAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CAKeyframeAnimation> make(std::string keyPath = {});
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<CAKeyframeAnimation>(*this); }

  const std::vector<CAValue>& values() const { return values_; }
  void setValues(std::vector<CAValue> v) { values_ = std::move(v); }
  /// Float times, as the platform stores them.
  const std::vector<float>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<float> k) { keyTimes_ = std::move(k); }
  const std::vector<std::shared_ptr<CAMediaTimingFunction>>& timingFunctions() const { return timingFunctions_; }
  void setTimingFunctions(std::vector<std::shared_ptr<CAMediaTimingFunction>> f) { timingFunctions_ = std::move(f); }
  /// A point animation follows the path instead of the values when one is set.
  const std::optional<CGPath>& path() const { return path_; }
  void setPath(std::optional<CGPath> p) { path_ = std::move(p); }
  CAAnimationCalculationMode calculationMode() const { return mode_; }
  void setCalculationMode(CAAnimationCalculationMode m) { mode_ = m; }

  /// The value at fraction `t` of the animation.
  CAValue valueAt(double t) const;
  void apply(CALayer& presentation, const CALayer& model, double parentTime) const override;

  CAKeyframeAnimation() = default;
  CAKeyframeAnimation(const CAKeyframeAnimation&) = default;

 private:
  std::vector<CAValue> values_;
  std::vector<float> keyTimes_;
  std::vector<std::shared_ptr<CAMediaTimingFunction>> timingFunctions_;
  std::optional<CGPath> path_;
  CAAnimationCalculationMode mode_ = CAAnimationCalculationMode::linear;
};

class CAAnimationGroup : public CAAnimation {
 public:
  static std::shared_ptr<CAAnimationGroup> make() { return std::make_shared<CAAnimationGroup>(); }
  std::shared_ptr<CAAnimation> copy() const override;

  const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return animations_; }
  void setAnimations(std::vector<std::shared_ptr<CAAnimation>> a) { animations_ = std::move(a); }
  void apply(CALayer& presentation, const CALayer& model, double parentTime) const override;

  CAAnimationGroup() = default;
  CAAnimationGroup(const CAAnimationGroup&) = default;

 private:
  std::vector<std::shared_ptr<CAAnimation>> animations_;
};

enum class CATransitionType { fade, moveIn, push, reveal };
enum class CATransitionSubtype { none, fromRight, fromLeft, fromTop, fromBottom };

/// Recorded with its type and direction; nothing is drawn between the two states.
class CATransition : public CAAnimation {
 public:
  static std::shared_ptr<CATransition> make() { return std::make_shared<CATransition>(); }
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<CATransition>(*this); }

  CATransitionType type() const { return type_; }
  void setType(CATransitionType t) { type_ = t; }
  CATransitionSubtype subtype() const { return subtype_; }
  void setSubtype(CATransitionSubtype s) { subtype_ = s; }

  CATransition() = default;
  CATransition(const CATransition&) = default;

 private:
  CATransitionType type_ = CATransitionType::fade;
  CATransitionSubtype subtype_ = CATransitionSubtype::none;
};
