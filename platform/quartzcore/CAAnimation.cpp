/*
 * Turns a time on the holder's clock into values written to a presentation layer. localTime maps
 * the time through begin, speed, offset, fill and repeats, and progress makes a fraction of it;
 * when they give nothing, the presentation is left as it was. Basic and keyframe animations turn
 * the fraction into a value, while a group hands its local time to its children. Nothing is
 * remembered between calls, so times may come in any order.
 */
#include "platform/quartzcore/CAAnimation.h"

#include "platform/quartzcore/CALayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

double CAAnimation::activeDuration() const {
  // A repeat duration overrides count and reversal. Otherwise duration 2, count 3 with reversal
  // gives 12, and a count of 0 means once.
  if (repeatDuration_ > 0) return repeatDuration_;
  double cycles = repeatCount_ > 0 ? double(repeatCount_) : 1.0;
  if (std::isinf(cycles) || cycles >= double(CAHugeRepeatCount)) return std::numeric_limits<double>::infinity();
  return duration_ * cycles * (autoreverses_ ? 2 : 1);
}

std::optional<double> CAAnimation::localTime(double parentTime) const {
  // Begin 10, speed 2, offset 0.5: parent time 11 gives 2.5.
  double t = (parentTime - beginTime_) * speed_ + timeOffset_;
  double active = activeDuration();
  if (t < 0) {
    if (fillMode_ != CAMediaTimingFillMode::backwards && fillMode_ != CAMediaTimingFillMode::both) return std::nullopt;
    t = 0;
  }
  bool atEnd = false;
  // The end is exclusive: at exactly the active duration an animation without a forward fill has
  // no effect.
  if (t >= active) {
    if (fillMode_ != CAMediaTimingFillMode::forwards && fillMode_ != CAMediaTimingFillMode::both) return std::nullopt;
    t = active;
    atEnd = true;
  }
  if (duration_ <= 0) return atEnd ? duration_ : 0.0;
  double cycle = duration_ * (autoreverses_ ? 2 : 1);
  double within = std::fmod(t, cycle);
  // A whole number of cycles leaves remainder 0, which would hold the start value: 6 in cycles of
  // 2 must hold 2. A reversed cycle really ends at 0.
  if (atEnd && within < 1e-12) within = autoreverses_ ? 0 : duration_;
  // Way back of a reversed cycle: with duration 2, 3 becomes 4 - 3 = 1.
  if (within > duration_) within = cycle - within;
  return within;
}

std::optional<double> CAAnimation::progress(double parentTime) const {
  auto t = localTime(parentTime);
  if (!t) return std::nullopt;
  double f = duration_ > 0 ? *t / duration_ : 1.0;
  if (timingFunction_) f = timingFunction_->evaluate(f);
  return f;
}

void CAPropertyAnimation::write(CALayer& presentation, const CALayer& model, const CAValue& value) const {
  // The sum starts from the model, not the presentation, so applying again does not pile up.
  if (additive_)
    presentation.setValueForKeyPath(addValues(model.valueForKeyPath(keyPath_), value), keyPath_);
  else
    presentation.setValueForKeyPath(value, keyPath_);
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::make(std::string keyPath) {
  auto a = std::make_shared<CABasicAnimation>();
  a->setKeyPath(std::move(keyPath));
  return a;
}

void CABasicAnimation::apply(CALayer& presentation, const CALayer& model, double parentTime) const {
  auto f = progress(parentTime);
  if (!f) return;
  CAValue current = model.valueForKeyPath(keyPath());
  CAValue from = from_, to = to_;
  // A missing end is filled from `by` or the model: from 10 with by 5 runs to 15. When `to` is
  // set, `by` is ignored.
  if (hasValue(from) && !hasValue(to))
    to = hasValue(by_) ? addValues(from, by_) : current;
  else if (!hasValue(from) && hasValue(to))
    from = current;
  else if (!hasValue(from) && !hasValue(to)) {
    from = current;
    to = hasValue(by_) ? addValues(current, by_) : current;
  }
  write(presentation, model, interpolate(from, to, *f));
}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::make(std::string keyPath) {
  auto a = std::make_shared<CAKeyframeAnimation>();
  a->setKeyPath(std::move(keyPath));
  return a;
}

CAValue CAKeyframeAnimation::valueAt(double t) const {
  if (path_) {
    // Along the path by length, which is what a position animation on a path shows.
    auto lines = path_->flattened(0.05);
    std::vector<CGPoint> pts;
    for (auto& l : lines) {
      pts.insert(pts.end(), l.points.begin(), l.points.end());
      // Repeating the first point gives the closing side its length.
      if (l.closed && !l.points.empty()) pts.push_back(l.points.front());
    }
    if (pts.empty()) return std::monostate{};
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    // For sides of length 3 and 1, t = 0.5 wants 2, two thirds along the first.
    double want = std::clamp(t, 0.0, 1.0) * total;
    for (size_t i = 1; i < pts.size(); ++i) {
      double seg = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
      if (want <= seg && seg > 0) {
        double u = want / seg;
        return CGPoint{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * u, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * u};
      }
      want -= seg;
    }
    // Reached by a single point, or when rounding leaves a remainder past the last side.
    return pts.back();
  }
  if (values_.empty()) return std::monostate{};
  if (values_.size() == 1) return values_[0];
  size_t n = values_.size();
  std::vector<double> times;
  // Key times count only when there is one per value; otherwise they are spaced evenly. Four
  // discrete values start at 0, 0.25, 0.5 and 0.75, so the last is shown too; other modes use 0,
  // 1/3, 2/3 and 1.
  if (keyTimes_.size() == n) {
    for (float k : keyTimes_) times.push_back(k);
  } else {
    size_t segments = mode_ == CAAnimationCalculationMode::discrete ? n : n - 1;
    for (size_t i = 0; i < n; ++i) times.push_back(double(i) / double(segments));
  }
  if (mode_ == CAAnimationCalculationMode::discrete) {
    size_t pick = 0;
    for (size_t i = 0; i < n; ++i)
      if (t >= times[i]) pick = i;
    return values_[pick];
  }
  if (t <= times.front()) return values_.front();
  if (t >= times.back()) return values_.back();
  for (size_t i = 0; i + 1 < n; ++i) {
    if (t >= times[i] && t <= times[i + 1]) {
      double span = times[i + 1] - times[i];
      // Two equal key times make a jump straight to the later value.
      double u = span > 0 ? (t - times[i]) / span : 1;
      if (i < timingFunctions_.size() && timingFunctions_[i]) u = timingFunctions_[i]->evaluate(u);
      return interpolate(values_[i], values_[i + 1], u);
    }
  }
  return values_.back();
}

void CAKeyframeAnimation::apply(CALayer& presentation, const CALayer& model, double parentTime) const {
  auto f = progress(parentTime);
  if (!f) return;
  CAValue v = valueAt(*f);
  if (hasValue(v)) write(presentation, model, v);
}

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const {
  auto g = std::make_shared<CAAnimationGroup>(*this);
  // The copied list still points at the original children; copying each one keeps later changes to
  // them out of this group.
  for (auto& a : g->animations_) a = a ? a->copy() : nullptr;
  return g;
}

void CAAnimationGroup::apply(CALayer& presentation, const CALayer& model, double parentTime) const {
  // Uses localTime, so the group's own timing function has no effect on the children. With
  // duration 2 repeated twice, parent time 3 gives them 1.
  auto t = localTime(parentTime);
  if (!t) return;
  for (auto& a : animations_) {
    if (!a) continue;
    // Children live in the group's time; the group's duration cuts them off.
    double childTime = std::min(*t, duration());
    a->apply(presentation, model, childTime);
  }
}
