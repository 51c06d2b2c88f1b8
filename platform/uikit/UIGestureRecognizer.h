#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIGestureRecognizer;

class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) {
    return false;
  }
};

/// Turns a touch sequence on its view (or the view's subviews) into an action. Of the
/// recognisers a touch reaches, the nearest view's first-added recognises; the others fail
/// unless a delegate allows simultaneous recognition. Main thread only.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
 public:
  enum class State { possible, began, changed, ended, cancelled, failed };
  using Action = std::function<void(UIGestureRecognizer& sender)>;

  template <class T, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }
  virtual ~UIGestureRecognizer() = default;
  virtual std::string className() const { return "UIGestureRecognizer"; }

  /// Target is weak: the action is skipped once it is gone. An empty target always runs.
  void addTarget(std::weak_ptr<void> target, std::string selector, Action action);
  template <class T, class G>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(G&)) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<void>(target), {}, [weak, method](UIGestureRecognizer& g) {
      if (auto t = weak.lock())
        if (auto* s = dynamic_cast<G*>(&g)) ((*t).*method)(*s);
    });
  }
  void addAction(Action action) { addTarget({}, {}, std::move(action)); }
  void removeTargets() { targets_.clear(); }

  State state() const { return state_; }
  std::shared_ptr<UIView> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
  std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> d) { delegate_ = std::move(d); }
  /// Where the touch is (or last was) in `view`'s coordinates (nothing: the window's).
  CGPoint location(const UIView* in) const;
  size_t numberOfTouches() const { return touching_ ? 1 : 0; }

  // What the touch session feeds it; subclasses override and set the state.
  virtual void touchesBegan(const UITouches& touches);
  virtual void touchesMoved(const UITouches& touches);
  virtual void touchesEnded(const UITouches& touches);
  virtual void touchesCancelled(const UITouches& touches);
  virtual void reset() {}

  /// Touch sequences from the window: hit testing, recognisers, then the hit view's handlers.
  static void sendTouchBegan(UIWindow& window, CGPoint point);
  static void sendTouchMoved(CGPoint point);
  static void sendTouchEnded(CGPoint point);
  static void sendTouchCancelled();

 protected:
  /// Moves to `s`; a recognition the arbitration refuses becomes `failed`. Began, changed,
  /// ended and cancelled send the actions.
  void setState(State s);
  CGPoint windowLocation() const { return location_; }

 private:
  friend void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g);
  friend void removeGestureRecognizer(UIView& view, const UIGestureRecognizer& g);
  friend struct UITouchSession;
  struct Target {
    std::weak_ptr<void> target;
    bool hasTarget = false;
    std::string selector;
    Action action;
  };
  std::vector<Target> targets_;
  State state_ = State::possible;
  std::weak_ptr<UIView> view_;
  std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
  bool enabled_ = true;
  bool cancelsTouches_ = true;
  bool touching_ = false;
  CGPoint location_;
};

/// A view's recognisers, in the order added (the view owns them).
void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g);
void removeGestureRecognizer(UIView& view, const UIGestureRecognizer& g);
std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers(const UIView& view);
