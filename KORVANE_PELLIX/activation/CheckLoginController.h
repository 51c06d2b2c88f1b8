#pragma once

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UINavigationItem;

/// The first screen of an activation (and of an account recovery): the owner types the user name
/// of their account; the pre-login tells whether it signs in through single sign-on, and the
/// password-login screen `SecondLoginViewController` opens over this one with the name. Continue
/// is enabled from 4 characters as typed. Stores nothing. Made from the interface file
/// "CheckLoginView". Main thread.
class CheckLoginController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<CustomTextField> user_textField;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIBarButtonItem> leftBarButton;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void continue_clicked(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  void textdidChangeWithTextfield(UITextField& textField);

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

  /// The pre-login's answer, on the main queue: a toast of its description, or the password step.
  void handlePreLoginReply(int64_t error, const std::string& errorDescription, bool ssoEnabled,
                           const std::optional<std::string>& state);
  /// Presents `SecondLoginViewController` with the typed name, the single-sign-on flag and state.
  void openPasswordLogin(bool ssoEnabled, const std::optional<std::string>& state);

 private:
  void applyPlaceholder();
};
