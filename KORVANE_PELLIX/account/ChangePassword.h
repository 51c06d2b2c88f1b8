#pragma once

#include "KORVANE_PELLIX/account/ChangePasswordObject.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UILabel_Errors;
class UINavigationItem;

/// The change of the login password by a logged-in owner: the current password, the new one and
/// its confirmation, sent as typed. Success closes the screen, and the screen that opened it
/// shows the outcome, which logs the owner out for a login with the new password. A refused
/// session re-authenticates by the lock type and sends the change again from the fields. Opened
/// with its plain initialiser over full screen with cross-dissolve, unanimated; its layout is its
/// interface file. Main thread.
class ChangePassword : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<CustomTextField> txt_old;
  std::weak_ptr<CustomTextField> txt_new;
  std::weak_ptr<CustomTextField> txt_confirm;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UILabel_Errors> lbl_result;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<CustomUIView> viewMain;

  void loadView() override;
  void viewDidLoad() override;

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  /// A blank field gets its placeholder back; the button is enabled exactly when every field
  /// holds at least 8 characters.
  void textFieldDidEndEditing(UITextField& textField) override;
  void back_clicked(UIBarButtonItem& sender);
  /// Enables the button once every field holds text and the edited one 4 characters; never
  /// disables it.
  virtual void enableButtonWithTextView(UITextField& textField);
  void btn_continue_clicked(UIButton& sender);

  /// Queues the checks and the send on the main queue: empty fields stop silently, an old
  /// password equal to the new one or a confirmation that differs shows its message, else the
  /// change goes. What the lock and login screens resume for "change_password". Any thread.
  virtual void submitPasswordChange();
  /// The change's reply, on the main queue.
  void handleChangePasswordResult(const ChangePasswordObject& result);

 private:
  void checkAndSend();
  void applyPlaceholder(UITextField& field);
  void showResult(const std::string& key);
};
