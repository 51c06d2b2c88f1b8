#pragma once

#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationBar;
class UINavigationItem;
class UITextView;

/// The login password asked before turning biometric login on (`isDeleteAccount` false, over the
/// settings screen, which turns the switch on once the screen has gone) or before deleting the
/// owner at the service (true: "/owners/delete" after the password logged in). The password is
/// checked by a real login, which renews the session. Made with its plain initialiser and
/// presented over full screen with cross-dissolve; its layout is its interface file. Main thread.
class AuthorizeForBioLoginVC : public UIViewController, public UITextFieldDelegate {
 public:
  explicit AuthorizeForBioLoginVC(UIFactoryKey key);

  std::weak_ptr<CustomTextField> txt_username;
  std::weak_ptr<CustomTextField> txt_password;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UILabel> lbl_message;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UITextView> tv_notifi;

  std::string url;
  /// With true the screen asks for the password and deletes the owner's account.
  bool isDeleteAccount = false;
  std::string username;
  std::string passwdTextFieldPlaceholder;
  std::string continueButtonTitle;
  std::string textViewNotifi;

  void loadView() override;
  void viewDidLoad() override;

  void tapContinue(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);
  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  /// Continue is enabled only here, when the text is not blank.
  void textFieldDidEndEditing(UITextField& textField) override;

  void showBiometricTexts();
  void showDeleteTexts();
  /// The typed password through `LoginHelper::login`; then biometric login on the settings
  /// screen below, or the deletion.
  void continueTapped();
  /// "/owners/delete" with the password as typed (none when empty), on the platform's trust,
  /// only while the device is connected. `resent` marks the one resend after a refused session.
  void deleteOwner(const std::string& password, bool resent = false);
  void handleDeleteOwnerReply(const ServiceOutcome& outcome, const std::string& password, bool resent);

 private:
  void applyPlaceholder();
};
