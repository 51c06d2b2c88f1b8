#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <string>

inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

/// The on-screen keyboard: shown while a text input is first responder. It posts the keyboard
/// notifications (frames in screen coordinates as CGRect, duration as double, curve as int);
/// tests may post their own as well.
class UIKeyboard {
 public:
  static UIKeyboard& shared();
  bool isVisible() const { return visible_; }
  CGFloat height() const { return height_; }
  void setHeight(CGFloat h) { height_ = h; }
  /// The keyboard's frame on screen when shown.
  CGRect frame() const;
  void show();
  void hide();

 private:
  void post(const std::string& name, CGRect begin, CGRect end);
  bool visible_ = false;
  CGFloat height_ = 336;
};
