/*
 * Turns one touch's window positions into a drag with translation and velocity. The start point,
 * last point and last time are set when the touch begins and updated as it moves; translation is
 * derived on demand from the start point, while velocity is stored at each move. Points are kept
 * in window coordinates and converted to a view only when asked.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <cmath>

namespace {
constexpr CGFloat kSlop = 10;
CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

CGPoint UIPanGestureRecognizer::translation(const UIView* in) const {
  CGPoint a = start_, b = windowLocation();
  if (in) {
    a = in->convertPointFrom(a, nullptr);
    b = in->convertPointFrom(b, nullptr);
  }
  return {b.x - a.x, b.y - a.y};
}

// Moves the start point so that translation in the same view gives t right away. With the touch at
// x 50 and t zero, start becomes 50, and a move to 57 then reads 7.
void UIPanGestureRecognizer::setTranslation(CGPoint t, const UIView* in) {
  CGPoint now = in ? in->convertPointFrom(windowLocation(), nullptr) : windowLocation();
  CGPoint base{now.x - t.x, now.y - t.y};
  start_ = in ? in->convertPointTo(base, nullptr) : base;
}

CGPoint UIPanGestureRecognizer::velocity(const UIView*) const { return velocity_; }

void UIPanGestureRecognizer::touchesBegan(const UITouches& t) {
  UIGestureRecognizer::touchesBegan(t);
  start_ = previous_ = t.front()->locationInWindow;
  previousTime_ = Environment::current().clock().uptime();
  velocity_ = {};
  if (minTouches_ > 1) setState(State::failed);
}

void UIPanGestureRecognizer::touchesMoved(const UITouches& t) {
  UIGestureRecognizer::touchesMoved(t);
  CGPoint p = t.front()->locationInWindow;
  double now = Environment::current().clock().uptime();
  // With no time elapsed the previous velocity stays, which avoids dividing by zero. A move of 5
  // over 0.01 gives 500.
  if (now > previousTime_)
    velocity_ = {(p.x - previous_.x) / (now - previousTime_), (p.y - previous_.y) / (now - previousTime_)};
  previous_ = p;
  previousTime_ = now;
  if (state() == State::possible) {
    // The threshold is straight-line distance and inclusive: a move of (6, 8) is exactly 10 and
    // begins the pan.
    if (distance(start_, p) >= kSlop) setState(State::began);
  } else if (state() == State::began || state() == State::changed) {
    setState(State::changed);
  }
}

void UIPanGestureRecognizer::touchesEnded(const UITouches& t) {
  UIGestureRecognizer::touchesEnded(t);
  if (state() == State::began || state() == State::changed)
    setState(State::ended);
  else if (state() == State::possible)
    setState(State::failed);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouches& t) { UIGestureRecognizer::touchesCancelled(t); }
