/*
 * Runs one touch sequence at a time from a window to gesture recognisers and then to the hit view.
 * A begin call picks the window, hit-tests it and collects the recognisers of the hit view and its
 * ancestors; move, end and cancel calls work on that stored session. Recognisers report through
 * setState, which asks the session for permission before it sends actions. Once a recogniser that
 * cancels touches has claimed the sequence, the view gets one cancellation instead of further
 * events. Session and tap history are shared per environment; the history outlives the session.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewState.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kRecognizersKey = "UIGestureRecognizer.list";

// A touch counts as a further tap of a series when it lands soon after and near the last tap,
// and a tap is a touch that did not wander off where it began.
constexpr double kMultiTapInterval = 0.35;
constexpr CGFloat kMultiTapDistance = 25;
constexpr CGFloat kTapSlop = 10;

// Kept apart from the session because a double tap spans two of them. wandered latches: a touch
// that strays 15 points and comes back to its start is still no tap.
struct TapHistory {
  double lastEnd = 0;
  CGPoint lastPoint;
  CGPoint began;
  int count = 0;
  bool wandered = false;
  static TapHistory& current() {
    return *Environment::current().shared<TapHistory>([] { return std::make_shared<TapHistory>(); });
  }
};

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
double now() { return Environment::current().clock().uptime(); }
}  // namespace

/// The one touch sequence under way: who it reaches and who has recognised.
struct UITouchSession {
  std::shared_ptr<UITouch> touch;
  std::shared_ptr<UIView> view;
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
  std::vector<UIGestureRecognizer*> recognized;
  bool viewCancelled = false;
  // From the coordinates the touch is given in to those of the window that took it.
  CGPoint windowOffset;

  static UITouchSession& current() {
    return *Environment::current().shared<UITouchSession>([] { return std::make_shared<UITouchSession>(); });
  }
  // A single-finger single tap on a control whose action that is goes to the control: a tap
  // recogniser of one of its ancestors yields (one on the control itself does not).
  bool yieldsToControl(UIGestureRecognizer& g) const {
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(&g);
    if (!tap || tap->numberOfTapsRequired() != 1 || tap->numberOfTouchesRequired() != 1) return false;
    auto owner = g.view();
    // Walks from the hit view up to, but not including, the recogniser's own view, so the control
    // a recogniser sits on is not counted against it.
    for (auto v = view; v && v != owner; v = v->superview())
      if (auto* control = dynamic_cast<UIControl*>(v.get());
          control && control->isEnabled() && control->ownsSingleTap())
        return true;
    return false;
  }
  // Weighs g against those already granted in this sequence. For each of them one delegate's
  // consent is enough, g's being asked first; without it g is refused.
  // gestureRecognizerShouldBegin comes last, so it is not asked about a recogniser that has
  // already lost.
  bool mayRecognize(UIGestureRecognizer& g) {
    if (yieldsToControl(g)) return false;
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
  // Takes the touch from the view at most once; viewCancelled then also stops the later moved and
  // ended calls.
  void cancelViewIfClaimed() {
    if (viewCancelled || !view || !cancelsView()) return;
    viewCancelled = true;
    touch->phase = UITouch::Phase::cancelled;
    view->touchesCancelled({touch});
  }
  void finish() {
    for (auto& g : recognizers) {
      g->touching_ = false;
      // Runs while state_ still holds the outcome; possible is set after it, so a state set inside
      // reset does not survive.
      g->reset();
      g->state_ = UIGestureRecognizer::State::possible;
    }
    *this = UITouchSession{};
  }
};

void UIGestureRecognizer::addTarget(std::weak_ptr<void> target, std::string selector, Action action) {
  // Read before target is moved from below. It tells an action added without a target, which runs
  // regardless, from one whose target has since gone, which is skipped.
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
  // Permission is needed to begin, or to end straight from possible as a tap does; changed, and
  // ended after began, rest on the grant already given.
  if ((s == State::began || (s == State::ended && state_ == State::possible)) &&
      !UITouchSession::current().mayRecognize(*this))
    s = State::failed;
  state_ = s;
  if (s == State::failed || s == State::possible) return;
  // An action may remove this recogniser from its view and drop the last owner; keep holds it
  // until the loop is done. The recogniser must be owned by a shared_ptr, or shared_from_this
  // throws.
  auto keep = shared_from_this();
  // Copied because an action may add or remove targets, which would invalidate the iteration.
  auto snapshot = targets_;
  for (auto& t : snapshot)
    if (t.action && (!t.hasTarget || !t.target.expired())) t.action(*this);
}

void UIGestureRecognizer::touchesBegan(const UITouches& t) { location_ = t.front()->locationInWindow; }
void UIGestureRecognizer::touchesMoved(const UITouches& t) { location_ = t.front()->locationInWindow; }
void UIGestureRecognizer::touchesEnded(const UITouches& t) { location_ = t.front()->locationInWindow; }
// A gesture under way tells its targets; one that had not begun fails without running actions.
void UIGestureRecognizer::touchesCancelled(const UITouches&) {
  if (state_ == State::began || state_ == State::changed)
    setState(State::cancelled);
  else
    state_ = State::failed;
}

void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g) {
  auto list = gestureRecognizers(view);
  if (std::find(list.begin(), list.end(), g) != list.end()) return;
  // A recogniser sits on one view at a time, so adding it here takes it off the old one.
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
  // The pointer form of any_cast gives null instead of throwing when no list is stored yet.
  if (auto* list = std::any_cast<std::vector<std::shared_ptr<UIGestureRecognizer>>>(&any)) return *list;
  return {};
}

// ---- Touch sessions ----

void UIGestureRecognizer::sendTouchBegan(UIWindow& window, CGPoint point) {
  auto& s = UITouchSession::current();
  if (s.touch) sendTouchCancelled();
  // The phone takes no new touch while a navigation, presentation or dismissal transition runs.
  if (UIViewState::current().isIgnoringTouches()) return;
  // The front-most window that takes the touch gets it: the keyboard's lies over the app's.
  UIWindow* target = &window;
  s.windowOffset = {0, 0};
  auto shown = UIWindow::windows();
  auto listed = std::find_if(shown.begin(), shown.end(), [&](auto& w) { return w.get() == &window; });
  if (listed == shown.end()) shown.clear();
  for (auto it = shown.rbegin(); it != shown.rend() && it->get() != &window; ++it) {
    // Carries the point into the other window's coordinates: with window at (0, 0) and the other
    // at (0, 500), the offset is (0, -500) and the point (20, 600) becomes (20, 100).
    CGPoint offset{window.frame().origin.x - (*it)->frame().origin.x,
                   window.frame().origin.y - (*it)->frame().origin.y};
    if ((*it)->windowLevel() >= window.windowLevel() && (*it)->hitTest({point.x + offset.x, point.y + offset.y})) {
      target = it->get();
      s.windowOffset = offset;
      break;
    }
  }
  point = {point.x + s.windowOffset.x, point.y + s.windowOffset.y};
  s.touch = std::make_shared<UITouch>();
  s.touch->locationInWindow = point;
  s.touch->previousLocationInWindow = point;
  s.touch->phase = UITouch::Phase::began;
  s.touch->timestamp = now();
  auto& taps = TapHistory::current();
  // If the last tap ended at 10.0 s, a touch at 10.3 s and 20 points away makes the count 2, while
  // one at 10.4 s starts again at 1.
  bool continues = taps.count > 0 && s.touch->timestamp - taps.lastEnd <= kMultiTapInterval &&
                   distance(point, taps.lastPoint) <= kMultiTapDistance;
  taps.count = continues ? taps.count + 1 : 1;
  taps.began = point;
  taps.wandered = false;
  s.touch->tapCount = taps.count;
  s.touch->window = std::static_pointer_cast<UIWindow>(target->shared_from_this());
  s.view = target->hitTest(point);
  s.touch->view = s.view;
  // The touch stays in the session without a view, so moves are dropped until an end or cancel
  // clears it.
  if (!s.view) return;
  // Recognisers are fed in the order collected here, so the one nearest the hit view asks for
  // recognition first.
  for (auto v = s.view; v; v = v->superview())
    for (auto& g : gestureRecognizers(*v)) {
      if (!g->isEnabled()) continue;
      if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *s.touch)) continue;
      s.recognizers.push_back(g);
    }
  auto view = s.view;
  auto touch = s.touch;
  // Works on copies, as do the calls below, since a handler may end the session and clear its
  // list.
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
  point = {point.x + s.windowOffset.x, point.y + s.windowOffset.y};
  touch->previousLocationInWindow = touch->locationInWindow;
  touch->locationInWindow = point;
  touch->phase = UITouch::Phase::moved;
  touch->timestamp = now();
  if (distance(point, TapHistory::current().began) > kTapSlop) TapHistory::current().wandered = true;
  for (auto& g : std::vector(s.recognizers))
    if (g->state() != State::failed && g->state() != State::ended && g->state() != State::cancelled)
      g->touchesMoved({touch});
  s.cancelViewIfClaimed();
  if (!s.viewCancelled) view->touchesMoved({touch});
}

void UIGestureRecognizer::sendTouchEnded(CGPoint point) {
  auto& s = UITouchSession::current();
  if (!s.touch) return;
  auto touch = s.touch;
  auto view = s.view;
  point = {point.x + s.windowOffset.x, point.y + s.windowOffset.y};
  touch->previousLocationInWindow = touch->locationInWindow;
  touch->locationInWindow = point;
  touch->phase = UITouch::Phase::ended;
  touch->timestamp = now();
  auto& taps = TapHistory::current();
  // A zero count makes the next touch a first tap again, however soon it comes.
  if (taps.wandered || distance(point, taps.began) > kTapSlop) taps.count = 0;
  taps.lastEnd = touch->timestamp;
  taps.lastPoint = point;
  for (auto& g : std::vector(s.recognizers))
    if (g->state() != State::failed && g->state() != State::cancelled) g->touchesEnded({touch});
  if (view) {
    // The recognisers went first, so a tap recognised on this very lift turns the view's ended
    // into cancelled.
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
  touch->timestamp = now();
  TapHistory::current().count = 0;
  for (auto& g : std::vector(s.recognizers)) g->touchesCancelled({touch});
  if (s.view && !s.viewCancelled) s.view->touchesCancelled({touch});
  UITouchSession::current().finish();
}
