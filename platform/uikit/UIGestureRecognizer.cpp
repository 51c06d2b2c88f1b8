#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kRecognizersKey = "UIGestureRecognizer.list";
constexpr CGFloat kSlop = 10;

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

/// The one touch sequence under way: who it reaches and who has recognised.
struct UITouchSession {
  std::shared_ptr<UITouch> touch;
  std::shared_ptr<UIView> view;
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
  std::vector<UIGestureRecognizer*> recognized;
  bool viewCancelled = false;

  static UITouchSession& current() {
    return *Environment::current().shared<UITouchSession>([] { return std::make_shared<UITouchSession>(); });
  }
  bool mayRecognize(UIGestureRecognizer& g) {
    for (auto* other : recognized) {
      if (other == &g) return true;
      bool allowed = false;
      if (auto d = g.delegate()) allowed = d->gestureRecognizerShouldRecognizeSimultaneously(g, *other);
      if (!allowed)
        if (auto d = other->delegate()) allowed = d->gestureRecognizerShouldRecognizeSimultaneously(*other, g);
      if (!allowed) return false;
    }
    if (auto d = g.delegate(); d && !d->gestureRecognizerShouldBegin(g)) return false;
    recognized.push_back(&g);
    return true;
  }
  bool cancelsView() const {
    for (auto& g : recognizers)
      if (g->cancelsTouchesInView() && std::find(recognized.begin(), recognized.end(), g.get()) != recognized.end())
        return true;
    return false;
  }
  void cancelViewIfClaimed() {
    if (viewCancelled || !view || !cancelsView()) return;
    viewCancelled = true;
    touch->phase = UITouch::Phase::cancelled;
    view->touchesCancelled({touch});
  }
  void finish() {
    for (auto& g : recognizers) {
      g->touching_ = false;
      g->reset();
      g->state_ = UIGestureRecognizer::State::possible;
    }
    *this = UITouchSession{};
  }
};

void UIGestureRecognizer::addTarget(std::weak_ptr<void> target, std::string selector, Action action) {
  bool hasTarget = !target.expired();
  targets_.push_back({std::move(target), hasTarget, std::move(selector), std::move(action)});
}

void UIGestureRecognizer::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!e && (state_ == State::began || state_ == State::changed)) setState(State::cancelled);
}

CGPoint UIGestureRecognizer::location(const UIView* in) const {
  if (!in) return location_;
  return in->convertPointFrom(location_, nullptr);
}

void UIGestureRecognizer::setState(State s) {
  if ((s == State::began || (s == State::ended && state_ == State::possible)) &&
      !UITouchSession::current().mayRecognize(*this))
    s = State::failed;
  state_ = s;
  if (s == State::failed || s == State::possible) return;
  auto keep = shared_from_this();
  auto snapshot = targets_;
  for (auto& t : snapshot)
    if (t.action && (!t.hasTarget || !t.target.expired())) t.action(*this);
}

void UIGestureRecognizer::touchesBegan(const UITouches& t) { location_ = t.front()->locationInWindow; }
void UIGestureRecognizer::touchesMoved(const UITouches& t) { location_ = t.front()->locationInWindow; }
void UIGestureRecognizer::touchesEnded(const UITouches& t) { location_ = t.front()->locationInWindow; }
void UIGestureRecognizer::touchesCancelled(const UITouches&) {
  if (state_ == State::began || state_ == State::changed) setState(State::cancelled);
  else state_ = State::failed;
}

void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g) {
  auto list = gestureRecognizers(view);
  if (std::find(list.begin(), list.end(), g) != list.end()) return;
  if (auto old = g->view()) removeGestureRecognizer(*old, *g);
  g->view_ = std::static_pointer_cast<UIView>(view.shared_from_this());
  list.push_back(g);
  view.setAssociatedObject(kRecognizersKey, list);
}

void removeGestureRecognizer(UIView& view, const UIGestureRecognizer& g) {
  auto list = gestureRecognizers(view);
  std::erase_if(list, [&](auto& x) { return x.get() == &g; });
  view.setAssociatedObject(kRecognizersKey, list);
}

std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers(const UIView& view) {
  auto any = view.associatedObject(kRecognizersKey);
  if (auto* list = std::any_cast<std::vector<std::shared_ptr<UIGestureRecognizer>>>(&any)) return *list;
  return {};
}

// ---- Touch sessions ----

void UIGestureRecognizer::sendTouchBegan(UIWindow& window, CGPoint point) {
  auto& s = UITouchSession::current();
  if (s.touch) sendTouchCancelled();
  s.touch = std::make_shared<UITouch>();
  s.touch->locationInWindow = point;
  s.touch->phase = UITouch::Phase::began;
  s.touch->window = std::static_pointer_cast<UIWindow>(window.shared_from_this());
  s.view = window.hitTest(point);
  s.touch->view = s.view;
  if (!s.view) return;
  for (auto v = s.view; v; v = v->superview())
    for (auto& g : gestureRecognizers(*v)) {
      if (!g->isEnabled()) continue;
      if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *s.touch)) continue;
      s.recognizers.push_back(g);
    }
  auto view = s.view;
  auto touch = s.touch;
  for (auto& g : std::vector(s.recognizers)) {
    g->touching_ = true;
    g->touchesBegan({touch});
  }
  s.cancelViewIfClaimed();
  if (!s.viewCancelled) view->touchesBegan({touch});
}

void UIGestureRecognizer::sendTouchMoved(CGPoint point) {
  auto& s = UITouchSession::current();
  if (!s.touch || !s.view) return;
  auto touch = s.touch;
  auto view = s.view;
  touch->locationInWindow = point;
  touch->phase = UITouch::Phase::moved;
  for (auto& g : std::vector(s.recognizers))
    if (g->state() != State::failed && g->state() != State::ended && g->state() != State::cancelled) g->touchesMoved({touch});
  s.cancelViewIfClaimed();
  if (!s.viewCancelled) view->touchesMoved({touch});
}

void UIGestureRecognizer::sendTouchEnded(CGPoint point) {
  auto& s = UITouchSession::current();
  if (!s.touch) return;
  auto touch = s.touch;
  auto view = s.view;
  touch->locationInWindow = point;
  touch->phase = UITouch::Phase::ended;
  for (auto& g : std::vector(s.recognizers))
    if (g->state() != State::failed && g->state() != State::cancelled) g->touchesEnded({touch});
  if (view) {
    s.cancelViewIfClaimed();
    if (!s.viewCancelled) view->touchesEnded({touch});
  }
  UITouchSession::current().finish();
}

void UIGestureRecognizer::sendTouchCancelled() {
  auto& s = UITouchSession::current();
  if (!s.touch) return;
  auto touch = s.touch;
  touch->phase = UITouch::Phase::cancelled;
  for (auto& g : std::vector(s.recognizers)) g->touchesCancelled({touch});
  if (s.view && !s.viewCancelled) s.view->touchesCancelled({touch});
  UITouchSession::current().finish();
}

// ---- Tap ----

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
  if (t.front()->tapCount < taps_) return;
  setState(State::ended);
}

void UITapGestureRecognizer::touchesCancelled(const UITouches& t) { UIGestureRecognizer::touchesCancelled(t); }

// ---- Pan ----

CGPoint UIPanGestureRecognizer::translation(const UIView* in) const {
  CGPoint a = start_, b = windowLocation();
  if (in) {
    a = in->convertPointFrom(a, nullptr);
    b = in->convertPointFrom(b, nullptr);
  }
  return {b.x - a.x, b.y - a.y};
}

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
  if (now > previousTime_) velocity_ = {(p.x - previous_.x) / (now - previousTime_), (p.y - previous_.y) / (now - previousTime_)};
  previous_ = p;
  previousTime_ = now;
  if (state() == State::possible) {
    if (distance(start_, p) >= kSlop) setState(State::began);
  } else if (state() == State::began || state() == State::changed) {
    setState(State::changed);
  }
}

void UIPanGestureRecognizer::touchesEnded(const UITouches& t) {
  UIGestureRecognizer::touchesEnded(t);
  if (state() == State::began || state() == State::changed) setState(State::ended);
  else if (state() == State::possible) setState(State::failed);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouches& t) { UIGestureRecognizer::touchesCancelled(t); }
