/*
 * Recognises a tap by remembering where the touch began, failing once it strays too far, and
 * ending on the lift if still possible.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

namespace {
constexpr CGFloat kSlop = 10;
CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void UITapGestureRecognizer::touchesBegan(const UITouches& t) {
  UIGestureRecognizer::touchesBegan(t);
  start_ = t.front()->locationInWindow;
}

void UITapGestureRecognizer::touchesMoved(const UITouches& t) {
  UIGestureRecognizer::touchesMoved(t);
  if (distance(start_, t.front()->locationInWindow) > kSlop) setState(State::failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouches& t) {
  UIGestureRecognizer::touchesEnded(t);
  if (state() != State::possible) return;
  // Too few taps set no state here, so with two required the first lift does not end the gesture.
  if (t.front()->tapCount < taps_) return;
  setState(State::ended);
}

void UITapGestureRecognizer::touchesCancelled(const UITouches& t) { UIGestureRecognizer::touchesCancelled(t); }
