#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIButton;
class UIImageView;
class UINavigationItem;
struct NSError;
template <class... Args>
class Completion;

/// The login screen of an activated device, where the owner logs in again when the session must
/// be set up anew: made with its plain initialiser, `loginFrom` set by its opener, and presented
/// over full screen (or, at start-up, made the root of a navigation controller without a bar).
/// After a password login it continues by `loginFrom`: a new home screen, or the parked operation
/// through the resumption table; after a biometric login it always opens a new home screen.
class userLoginViewController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<CustomTextField> lbl_user_name;
  std::weak_ptr<CustomTextField> password;
  std::weak_ptr<ContinueButton> btn_login;
  std::weak_ptr<ContinueButton> btn_login_biometrics;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<UINavigationItem> navItem;
  /// Always hidden; its action is bound, so showing it is all an entry to the reset needs.
  std::weak_ptr<UIButton> btn_forgotPassword;
  // Kept at their defaults; nothing reads them.
  std::string lang;
  std::string place_pass;
  /// Always hidden.
  std::shared_ptr<CustomTextField> notifi_label;
  bool sessionError = false;
  /// Where to continue after the login: "sceneDelegate", "logout", "change_passwd_success", a
  /// renewal tag or the key of a parked operation.
  std::string loginFrom;
  std::string transactionID;
  std::string state;

  void init() override;
  /// The interface file named after the class; a missing one is logged.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  /// Shows the biometric button only when biometric login is on and the owner logged out; at
  /// start-up ("sceneDelegate") the biometric login then starts by itself.
  virtual void updateBiometricLoginButton();
  virtual void setupLoginButton();
  /// The login button is enabled from six characters as the owner sees them.
  virtual void textdidChange(UITextField& textfield);
  /// Queues the resumption on the main queue.
  virtual void resumeAfterLogin();
  /// Continues by `loginFrom` once the owner has logged in with the password. Main thread.
  void resumePendingOperation();

  /// The password login; nothing for an empty password.
  void login_clicked(UIButton& sender);
  /// The biometric check, then the renewal of the session by the refresh token.
  void clicked_biometric();
  /// Asks the service for a reset code for the user name shown and, once a reply came, whatever
  /// its code, opens the password reset with it. Without a reply the server-failure toast.
  void forgotPassword_clicked(UIButton& sender);

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

 private:
  void applyPasswordPlaceholder();
  void onPasswordLogin(bool success);
  void onBiometricCheck(bool success, std::optional<NSError> error);
  Completion<std::optional<Data>> biometricReloginHandler();
  void handleBiometricRelogin(Data reply);
  void showBiometricFailure(const std::string& text);
  void goBackThenRefreshHome(bool presentHome);
};

/// Queued on the main queue: hides the spinner, removes "pinStatus", presents the login screen
/// with `loginFrom` (no window push) and, once it is shown, the session-timed-out toast on it.
/// Any thread.
void goToLogin(UIViewController& self, std::string loginFrom);
