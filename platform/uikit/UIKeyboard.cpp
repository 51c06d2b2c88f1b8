/*
 * Shows and hides a keyboard panel in its own window and announces each change through
 * notifications. `show` and `finishHide` update the state, work out the begin and end frames, then
 * call `transition`, which posts the will-pair at once and schedules the did-pair. During a
 * hand-off `hide` only marks itself pending, so a following `show` can take over without the
 * keyboard leaving.
 */
#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"

namespace {
// Above every window the application makes, as the phone's keyboard is.
constexpr CGFloat kKeyboardWindowLevel = 10000000;
}  // namespace

std::shared_ptr<UIView> UIRemoteKeyboardWindow::hitTest(CGPoint point) {
  auto hit = UIWindow::hitTest(point);
  // Only the panel takes touches; elsewhere the windows below get them.
  for (auto v = hit; v; v = v->superview())
    if (dynamic_cast<UIInputSetHostView*>(v.get())) return hit;
  return nullptr;
}

UIKeyboard& UIKeyboard::shared() {
  return *Environment::current().shared<UIKeyboard>([] { return std::make_shared<UIKeyboard>(); });
}

CGFloat UIKeyboard::heightFor(UIKeyboardType type) {
  switch (type) {
    case UIKeyboardType::numberPad:
    case UIKeyboardType::decimalPad:
    case UIKeyboardType::phonePad: return 291;
    default: return 336;
  }
}

CGFloat UIKeyboard::height() const { return fixedHeight_ > 0 ? fixedHeight_ : heightFor(type_); }

// Depends on the type and fixed height but not on visibility, so `show` and `finishHide` can use
// it on either side of the change.
CGRect UIKeyboard::frame() const {
  CGRect s = UIScreen::main().bounds();
  CGFloat h = height();
  return {0, s.size.height - h, s.size.width, h};
}

std::optional<CGRect> UIKeyboard::frameOver(const UIWindow& window) const {
  if (!visible_ || !window_ || &window == window_.get() || window.windowLevel() >= kKeyboardWindowLevel)
    return std::nullopt;
  // Shifts screen coordinates by the window's origin: a keyboard at y 464 over a window placed at
  // y 100 is at 364 in it.
  CGRect f = frame(), w = window.frame();
  return CGRect{f.origin.x - w.origin.x, f.origin.y - w.origin.y, f.size.width, f.size.height};
}

void UIKeyboard::post(const std::string& name, CGRect begin, CGRect end) {
  NotificationCenter::defaultCenter().post(name, nullptr,
                                           {{UIKeyboardFrameBeginUserInfoKey, begin},
                                            {UIKeyboardFrameEndUserInfoKey, end},
                                            {UIKeyboardAnimationDurationUserInfoKey, animationDuration},
                                            {UIKeyboardAnimationCurveUserInfoKey, animationCurve}});
}

void UIKeyboard::transition(bool showing, CGRect begin, CGRect end) {
  // Numbers this change, so that a delayed block can tell whether a newer one has begun.
  uint64_t generation = ++generation_;
  post(UIKeyboardWillChangeFrameNotification, begin, end);
  post(showing ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, begin, end);
  // The did-pair comes when the slide has ended; a newer change replaces it.
  auto* environment = &Environment::current();
  DispatchQueue::main().asyncAfter(animationDuration, [environment, generation, showing, begin, end] {
    // By the time this runs another environment may be current, and `shared()` would then give a
    // different keyboard.
    if (!Environment::hasCurrent() || &Environment::current() != environment) return;
    auto& keyboard = UIKeyboard::shared();
    if (keyboard.generation_ != generation) return;
    keyboard.post(UIKeyboardDidChangeFrameNotification, begin, end);
    keyboard.post(showing ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, begin, end);
  });
}

void UIKeyboard::placeWindow() {
  // Window and panel are built once and reused; the frames below are set on each show, as the
  // screen or the height may have changed.
  if (!window_) {
    window_ = UIView::make<UIRemoteKeyboardWindow>(UIScreen::main().bounds());
    window_->setWindowLevel(kKeyboardWindowLevel);
    auto container = UIView::make<UIInputSetContainerView>(window_->bounds());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window_->addSubview(container);
    panel_ = UIView::make<UIInputSetHostView>();
    // The light keyboard's backdrop.
    panel_->setBackgroundColor(UIColor(209 / 255.0, 212 / 255.0, 217 / 255.0, 1));
    container->addSubview(panel_);
  }
  window_->setFrame(UIScreen::main().bounds());
  panel_->setFrame(frame());
  window_->makeVisible();
  window_->layoutIfNeeded();
}

void UIKeyboard::show(UIKeyboardType type) {
  // Must be read before `type_` changes, since the height follows the type.
  CGRect was = frame();
  bool moving = visible_;  // another input takes over, or the same one again
  // Showing the same type again is silent, unless a hide is pending: then the notifications are
  // posted for the new input.
  if (moving && !pendingHide_ && type == type_) return;
  pendingHide_ = false;
  type_ = type;
  visible_ = true;
  CGRect end = frame();
  // A visible keyboard starts from its old frame: on an 800-point screen, letters to number pad
  // goes from y 464 to 509. A hidden one starts just below the screen, at y 800.
  CGRect begin =
      moving ? was : CGRect{end.origin.x, UIScreen::main().bounds().size.height, end.size.width, end.size.height};
  placeWindow();
  transition(true, begin, end);
}

void UIKeyboard::hide() {
  if (!visible_) return;
  if (handOff_ > 0) {
    // The next input shows the keyboard again in this task, or it goes at the task's end.
    if (pendingHide_) return;
    pendingHide_ = true;
    auto* environment = &Environment::current();
    DispatchQueue::main().async([environment] {
      if (!Environment::hasCurrent() || &Environment::current() != environment) return;
      auto& keyboard = UIKeyboard::shared();
      // A `show` in the meantime has cleared the flag, and the keyboard then stays.
      if (keyboard.pendingHide_) keyboard.finishHide();
    });
    return;
  }
  finishHide();
}

void UIKeyboard::finishHide() {
  pendingHide_ = false;
  visible_ = false;
  CGRect begin = frame();
  // Same size, moved to the screen's bottom edge, so the panel ends entirely out of sight.
  CGRect end{begin.origin.x, UIScreen::main().bounds().size.height, begin.size.width, begin.size.height};
  if (window_) window_->setHidden(true);
  transition(false, begin, end);
}
