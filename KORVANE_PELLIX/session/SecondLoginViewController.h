#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UINavigationItem;

/// The password step of an activation, over the user-name screen: the activation login (or
/// single sign-on when the pre-login enabled it) with the typed password; accepted, the user name
/// and the device identifier the service returned are kept, and the activation-code screen opens,
/// asking the service for a code first unless one was sent to this user name so recently that its
/// resend delay still runs. The password is handed to the login and to the code screen's field
/// only. Laid out from its interface file. Main thread.
/// FIXME: the full screen of the password step (its field rules, texts and looks) comes with the
/// session screens; this holds what the activation road relies on.
class SecondLoginViewController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UIBarButtonItem> barbuttonItem;  // back
  std::weak_ptr<CustomTextField> txt_username;
  std::weak_ptr<CustomTextField> txt_password;
  std::weak_ptr<ContinueButton> btn_login;
  std::weak_ptr<UIButton> btn_forgotPassword;
  std::weak_ptr<UIImageView> img_logo;

  /// The user name of the previous screen; the user-name field always shows it.
  std::string username_string;
  /// The single-sign-on state of the pre-login.
  std::string state;
  bool ssoEnable = false;
  bool changeDevice = false;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  /// Starts the login with the two fields, each of at least 4 characters.
  virtual void login();
  /// On the main queue: the activation-code screen for an accepted login.
  virtual void proceedToActivation(std::string username, std::string password, std::string accessToken, JSON reply);
  /// The login button is enabled exactly when both fields hold at least 4 characters.
  virtual void updateContinueButton();
  /// The resend delay of an activation code sent to the user name in the field still runs.
  virtual bool isActivationCodeDelayRunning();

  void textdidChangeWithTextfield(UITextField& textField);
  void clicked_login(UIButton& sender);
  void clicked_barItem(UIBarButtonItem& sender);

  bool textFieldShouldReturn(UITextField& textField) override;
  /// The placeholder goes while a field is edited and comes back on the password after.
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  void textFieldDidChangeSelection(UITextField& textField) override;
};
