#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIScreen.h"

UIKeyboard& UIKeyboard::shared() {
  return *Environment::current().shared<UIKeyboard>([] { return std::make_shared<UIKeyboard>(); });
}

CGRect UIKeyboard::frame() const {
  CGRect s = UIScreen::main().bounds();
  return {0, s.size.height - height_, s.size.width, height_};
}

void UIKeyboard::post(const std::string& name, CGRect begin, CGRect end) {
  NotificationCenter::defaultCenter().post(name, nullptr,
                                           {{UIKeyboardFrameBeginUserInfoKey, begin},
                                            {UIKeyboardFrameEndUserInfoKey, end},
                                            {UIKeyboardAnimationDurationUserInfoKey, 0.25},
                                            {UIKeyboardAnimationCurveUserInfoKey, 7}});
}

void UIKeyboard::show() {
  if (visible_) return;
  visible_ = true;
  CGRect end = frame();
  CGRect begin{end.origin.x, UIScreen::main().bounds().size.height, end.size.width, end.size.height};
  post(UIKeyboardWillChangeFrameNotification, begin, end);
  post(UIKeyboardWillShowNotification, begin, end);
  post(UIKeyboardDidShowNotification, begin, end);
}

void UIKeyboard::hide() {
  if (!visible_) return;
  visible_ = false;
  CGRect begin = frame();
  CGRect end{begin.origin.x, UIScreen::main().bounds().size.height, begin.size.width, begin.size.height};
  post(UIKeyboardWillChangeFrameNotification, begin, end);
  post(UIKeyboardWillHideNotification, begin, end);
  post(UIKeyboardDidHideNotification, begin, end);
}
