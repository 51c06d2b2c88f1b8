#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const std::string UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

enum class UIKeyboardType {
  default_,
  asciiCapable,
  numbersAndPunctuation,
  URL,
  numberPad,
  phonePad,
  namePhonePad,
  emailAddress,
  decimalPad
};

/// The window the keyboard is drawn in, above the application's: it takes the touches that land
/// on the keyboard and lets every other pass to the windows below.
class UIRemoteKeyboardWindow : public UIWindow {
 public:
  using UIWindow::UIWindow;
  std::shared_ptr<UIView> hitTest(CGPoint point) override;
};
/// The keyboard window's full-screen container, and the keyboard's own panel inside it: the
/// names the phone gives them, which code probing for the keyboard looks for.
class UIInputSetContainerView : public UIView {
 public:
  using UIView::UIView;
};
class UIInputSetHostView : public UIView {
 public:
  using UIView::UIView;
};

/// The on-screen keyboard: shown while a text input is first responder, as a plain panel of the
/// phone's height for the input's keyboard type, in a window of its own above the application's
/// (drawn in screenshots, covering what lies under it for the test driver, taking its touches).
///
/// It posts the phone's notifications (frames in screen coordinates as CGRect, duration 0.25 s as
/// double, curve 7 as int): will-change-frame and will-show (or will-hide) at once, did-change-frame
/// and did-show (or did-hide) 0.25 s later on the clock. When the first responder moves from one
/// text input to another it does not hide: it shows again, with the new input's frame. Tests may
/// post their own notifications as well.
class UIKeyboard {
 public:
  static constexpr double animationDuration = 0.25;
  static constexpr int animationCurve = 7;

  static UIKeyboard& shared();
  bool isVisible() const { return visible_; }
  /// The height for the shown (or last) keyboard type.
  CGFloat height() const;
  /// The phone's: 336 points for the letter keyboards, 291 for the number, decimal and phone pads.
  static CGFloat heightFor(UIKeyboardType type);
  /// Fixes one height for every type (tests); 0 gives the phone's again.
  void setHeight(CGFloat h) { fixedHeight_ = h; }
  /// The keyboard's frame on screen when shown.
  CGRect frame() const;
  void show(UIKeyboardType type = UIKeyboardType::default_);
  void hide();
  /// The window the keyboard is drawn in while shown, or nothing.
  std::shared_ptr<UIWindow> window() const { return visible_ ? window_ : nullptr; }
  /// While shown: the keyboard's frame in the coordinates of `window`, which it lies over.
  /// Nothing when hidden or for the keyboard's own window.
  std::optional<CGRect> frameOver(const UIWindow& window) const;

  /// Around a responder handing over to another: a hide asked meanwhile waits for the next show,
  /// which then replaces the keyboard without hiding it (or hides it at the end of the task).
  void beginHandOff() { ++handOff_; }
  void endHandOff() { --handOff_; }

 private:
  void post(const std::string& name, CGRect begin, CGRect end);
  /// Posts the will-pair now and the did-pair a quarter second later, unless another change
  /// came first.
  void transition(bool showing, CGRect begin, CGRect end);
  void placeWindow();
  void finishHide();
  bool visible_ = false;
  bool pendingHide_ = false;
  int handOff_ = 0;
  UIKeyboardType type_ = UIKeyboardType::default_;
  CGFloat fixedHeight_ = 0;
  uint64_t generation_ = 0;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIView> panel_;
};
