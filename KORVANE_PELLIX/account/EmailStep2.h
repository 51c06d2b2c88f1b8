#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;
class UIReloadButton;

/// The second step of a credential's e-mail change: the change request, after which the service
/// sends one code to the current address and one to the new; the two codes, formatted as the
/// reply says, then the confirmation and the outcome screen. A refused session re-authenticates
/// under "change_email_step_1" or "change_email_step_2" and resumes that step. Coming back while
/// the resend delay runs, for the same credential and address, resumes the countdown with the
/// earlier format and request; another address or credential sends a new request. Made with its
/// plain initialiser; its layout is its interface file. Main thread.
class EmailStep2 : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::optional<std::string> newEmail;
  std::optional<int64_t> credentialID;
  std::string responseID;

  std::weak_ptr<CustomTextField> otpOldEmail;
  std::weak_ptr<CustomTextField> otpNewEmail;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UINavigationItem> navItem;

  void loadView() override;
  void viewDidLoad() override;

  /// The change request, or the running countdown of the same change resumed. Also resend.
  void sendChangeEmailRequest();
  void clicked_resend(UIButton& sender);
  void clicked_continue(UIButton& sender);
  void step2to1_back(UIBarButtonItem& sender);
  /// Sends the two codes as shown, separators included; nothing while one is empty.
  void confirmEmailChange();
  /// The request's reply (nothing: the client has said so already). Any thread.
  void handleChangeEmailRequestReply(std::optional<Data> body);
  /// The confirmation's reply. Any thread.
  void handleCodeCheckReply(std::optional<Data> body);
  void retryChangeEmailStep1();
  void retryChangeEmailStep2();

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void didChangeTextWithTextField(UITextField& textField);
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 private:
  void sendRequest();
  void applyPlaceholder(UITextField& field);
  void requestReplied(const JSON& reply);
  void confirmationReplied(const JSON& reply);
};
