#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Event bits, with the platform's raw values.
enum UIControlEvents : unsigned {
  UIControlEventTouchDown = 1 << 0,
  UIControlEventTouchDownRepeat = 1 << 1,
  UIControlEventTouchDragInside = 1 << 2,
  UIControlEventTouchDragOutside = 1 << 3,
  UIControlEventTouchDragEnter = 1 << 4,
  UIControlEventTouchDragExit = 1 << 5,
  UIControlEventTouchUpInside = 1 << 6,
  UIControlEventTouchUpOutside = 1 << 7,
  UIControlEventTouchCancel = 1 << 8,
  UIControlEventValueChanged = 1 << 12,
  UIControlEventPrimaryActionTriggered = 1 << 13,
  UIControlEventEditingDidBegin = 1 << 16,
  UIControlEventEditingChanged = 1 << 17,
  UIControlEventEditingDidEnd = 1 << 18,
  UIControlEventEditingDidEndOnExit = 1 << 19,
  UIControlEventAllTouchEvents = 0x00000FFF,
  UIControlEventAllEditingEvents = 0x000F0000,
  UIControlEventAllEvents = 0xFFFFFFFF,
};

/// State bits, with the platform's raw values.
enum UIControlState : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1 << 0,
  UIControlStateDisabled = 1 << 1,
  UIControlStateSelected = 1 << 2,
  UIControlStateFocused = 1 << 3,
  UIControlStateApplication = 0x00FF0000,
  UIControlStateReserved = 0xFF000000,
};

enum class UIControlContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class UIControlContentVerticalAlignment { center, top, bottom, fill };

class UIControl;
using UIControlAction = std::function<void(UIControl& sender)>;

/// A view that turns touches into events and sends them to its targets. Targets are weak: an
/// action whose target is gone is skipped. Sending is synchronous, in the order actions were
/// added; an action added while sending is not called by that send.
class UIControl : public UIView {
 public:
  using UIView::UIView;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  unsigned state() const;

  UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
  UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

  /// `selector` names the action (as interface files do); an identical (target, selector,
  /// events) is added once. `target` may be empty: the action then always runs.
  void addTarget(std::weak_ptr<void> target, std::string selector, UIControlAction action, unsigned events);
  /// Member-function form: the selector is the member's address.
  template <class T, class S>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S&), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(
        std::weak_ptr<void>(target), selectorKey(method),
        [weak, method](UIControl& sender) {
          if (auto t = weak.lock())
            if (auto* s = dynamic_cast<S*>(&sender)) ((*t).*method)(*s);
        },
        events);
  }
  /// A closure without target (the platform's UIAction); never merged with another.
  void addAction(UIControlAction action, unsigned events);
  /// Removes matching entries; an empty selector matches every action of the target, and a
  /// null target every target.
  void removeTarget(const void* target, const std::string& selector, unsigned events);
  template <class T, class S>
  void removeTarget(const std::shared_ptr<T>& target, void (T::*method)(S&), unsigned events) {
    removeTarget(target.get(), selectorKey(method), events);
  }
  /// Selectors registered for `events` by `target`, for tests and nibs.
  std::vector<std::string> actions(const void* target, unsigned events) const;
  size_t targetCount() const { return targets_.size(); }
  void sendActions(unsigned events);

  // Tracking, called by the touch handlers; overrides call the base.
  virtual bool beginTracking(const UITouch& touch);
  virtual bool continueTracking(const UITouch& touch);
  virtual void endTracking(const UITouch* touch);
  virtual void cancelTracking();

  void touchesBegan(const UITouches& touches) override;
  void touchesMoved(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void touchesCancelled(const UITouches& touches) override;
  /// A disabled control takes no touches: they go to what lies below.
  std::shared_ptr<UIView> hitTest(CGPoint point) override;
  /// Whether a single-finger single tap is the control's own action, so that a tap recogniser on
  /// an ancestor does not fire for it (buttons, switches, steppers, segmented and page controls;
  /// not text fields).
  virtual bool ownsSingleTap() const { return false; }
  bool initWithCoder(NSCoder& coder) override;

 protected:
  /// Whether a touch at `point` (own coordinates) counts as inside: the exact bounds.
  virtual bool isInside(CGPoint point) const { return bounds().contains(point); }
  /// Called after any state change, for subclasses that restyle.
  virtual void stateDidChange() {}

  template <class M>
  static std::string selectorKey(M method) {
    return "&" + hexString({reinterpret_cast<const uint8_t*>(&method), sizeof(M)});
  }

 private:
  struct Target {
    std::weak_ptr<void> target;
    const void* identity = nullptr;
    bool hasTarget = false;
    std::string selector;
    UIControlAction action;
    unsigned events = 0;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignment::center;
  UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignment::center;
};
