#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIView.h"

#include <variant>

/// Which edges of a scrolling label are faded. For the left-moving types the leading edge is the
/// left one; for the right-moving types it is the right one.
struct EdgeFade {
  int rawValue = 0;
  static constexpr EdgeFade leadingEdge() { return {1}; }
  static constexpr EdgeFade trailingEdge() { return {2}; }
  static constexpr EdgeFade both() { return {3}; }
  constexpr bool contains(EdgeFade other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr EdgeFade operator|(EdgeFade other) const { return {rawValue | other.rawValue}; }
  constexpr EdgeFade operator&(EdgeFade other) const { return {rawValue & other.rawValue}; }
  constexpr bool operator==(const EdgeFade&) const = default;
};

/// Where the text is at a scroll step: home, the far end of the travel, or a fraction of it.
struct ScrollPosition {
  enum class Kind { partial, home, away };
  Kind kind = Kind::home;
  CGFloat fraction = 0;  // of the travel, for `partial`
  static constexpr ScrollPosition home() { return {Kind::home, 0}; }
  static constexpr ScrollPosition away() { return {Kind::away, 0}; }
  static constexpr ScrollPosition partial(CGFloat fraction) { return {Kind::partial, fraction}; }
  constexpr bool operator==(const ScrollPosition&) const = default;
};

/// The text reaches `position` `timeStep` seconds after the scroll step before it, along
/// `timingFunction`, with `edgeFades` faded.
struct ScrollStep {
  using Position = ScrollPosition;
  CGFloat timeStep = 0;
  UIViewAnimationCurve timingFunction = UIViewAnimationCurve::linear;
  Position position = Position::home();
  EdgeFade edgeFades;
  bool operator==(const ScrollStep&) const = default;
};

/// Changes only the fades. A time of 0 or more counts from the scroll step before it; a negative
/// one counts back from the end of the scroll step after it.
struct FadeStep {
  CGFloat timeStep = 0;
  UIViewAnimationCurve timingFunction = UIViewAnimationCurve::linear;
  EdgeFade edgeFades;
  bool operator==(const FadeStep&) const = default;
};

/// One step of a scroll cycle: the element type of a custom `scrollSequence`.
using MarqueeStep = std::variant<ScrollStep, FadeStep>;

inline CGFloat timeStep(const MarqueeStep& step) {
  return std::visit([](const auto& s) { return s.timeStep; }, step);
}
inline UIViewAnimationCurve timingFunction(const MarqueeStep& step) {
  return std::visit([](const auto& s) { return s.timingFunction; }, step);
}
inline EdgeFade edgeFades(const MarqueeStep& step) {
  return std::visit([](const auto& s) { return s.edgeFades; }, step);
}
