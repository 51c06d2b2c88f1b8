/*
 * Keeps a control's state and turns touches into event bits for its registered actions. The touch
 * handlers update the inside, tracking and highlight flags first and then call sendActions, so a
 * handler sees the new state. Tracking hooks run only while tracking_ is set, but events go out
 * either way. Handlers may release the control or edit its targets, so the touch paths hold a
 * reference to it and sending works on a copy of the list.
 */
#include "platform/uikit/UIControl.h"

#include "platform/uikit/NSCoder.h"

#include <algorithm>

void UIControl::setEnabled(bool enabled) {
  // Returning early when nothing changes keeps stateDidChange, and the restyling done there, to
  // real changes.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled && tracking_) cancelTracking();
  stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

void UIControl::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

// The flags combine: a control both highlighted and selected gives 1 | 4 = 5.
unsigned UIControl::state() const {
  unsigned s = UIControlStateNormal;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
  if (a == hAlign_) return;
  hAlign_ = a;
  setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
  if (a == vAlign_) return;
  vAlign_ = a;
  setNeedsLayout();
}

void UIControl::addTarget(std::weak_ptr<void> target, std::string selector, UIControlAction action, unsigned events) {
  auto strong = target.lock();
  // Remembered because an expired target and no target both lock to null later; sendActions skips
  // the first and runs the second.
  bool hasTarget = strong != nullptr;
  for (auto& t : targets_)
    if (t.hasTarget == hasTarget && t.identity == strong.get() && t.selector == selector && t.events == events) return;
  targets_.push_back({std::move(target), strong.get(), hasTarget, std::move(selector), std::move(action), events});
}

void UIControl::addAction(UIControlAction action, unsigned events) {
  targets_.push_back({{}, nullptr, false, {}, std::move(action), events});
}

void UIControl::removeTarget(const void* target, const std::string& selector, unsigned events) {
  for (auto& t : targets_) {
    if (target && t.identity != target) continue;
    if (!selector.empty() && t.selector != selector) continue;
    // Only the given bits go: an entry for touchDown and touchUpInside (0x41) that loses 0x40
    // still answers touchDown. Entries left with no bits are erased below.
    t.events &= ~events;
  }
  std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

std::vector<std::string> UIControl::actions(const void* target, unsigned events) const {
  std::vector<std::string> out;
  for (auto& t : targets_)
    if (t.identity == target && (t.events & events)) out.push_back(t.selector);
  return out;
}

void UIControl::sendActions(unsigned events) {
  auto keep = selfView();  // a handler may drop the last other reference
  // Handlers may add or remove targets, which would invalidate iteration over targets_. An entry
  // removed during the send therefore still runs in it, unless its target has expired by its turn.
  auto snapshot = targets_;
  for (auto& t : snapshot) {
    if (!(t.events & events) || !t.action) continue;
    if (t.hasTarget && t.target.expired()) continue;
    t.action(*this);
  }
}

bool UIControl::beginTracking(const UITouch&) { return true; }
bool UIControl::continueTracking(const UITouch&) { return true; }
void UIControl::endTracking(const UITouch*) {}
void UIControl::cancelTracking() {}

void UIControl::touchesBegan(const UITouches& touches) {
  if (touches.empty() || !enabled_) return;
  auto keep = selfView();
  touchInside_ = true;
  // A false result stops the later tracking calls only; the highlight and touchDown still follow.
  tracking_ = beginTracking(*touches.front());
  setHighlighted(true);
  sendActions(UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouches& touches) {
  if (touches.empty() || !enabled_) return;
  auto keep = selfView();
  bool inside = isInside(touches.front()->location(this));
  bool was = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_) tracking_ = continueTracking(*touches.front());
  // A move across the edge sends two events, the enter or exit first and then the drag for the new
  // side.
  if (inside != was) sendActions(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
  sendActions(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouches& touches) {
  if (touches.empty()) return;
  auto keep = selfView();
  bool inside = isInside(touches.front()->location(this));
  touchInside_ = inside;
  if (tracking_) endTracking(touches.front().get());
  tracking_ = false;
  // Done before the enabled check, so a control disabled during the touch doesn't stay
  // highlighted.
  setHighlighted(false);
  if (!enabled_) return;
  // Both bits go in one send, so an entry registered for both runs once.
  sendActions(inside ? UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered
                     : UIControlEventTouchUpOutside);
  touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouches&) {
  auto keep = selfView();
  if (tracking_) cancelTracking();
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActions(UIControlEventTouchCancel);
}

std::shared_ptr<UIView> UIControl::hitTest(CGPoint point) {
  if (!enabled_) return nullptr;
  return UIView::hitTest(point);
}

bool UIControl::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  coder.applyStandardAttributes(*this);
  return true;
}
