#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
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
class UIImageView;
class UILabel_Errors;
class UINavigationItem;
class UIReloadButton;

/// The reset of one credential's forgotten passphrase: the service e-mails the owner a code,
/// which the owner types (digits only, grouped by the announced format) with the new passphrase
/// twice. The code's format, its request's "responseID" and the resend countdown outlive the
/// screen (context `resetPassPhrase`, "3-otp"): a screen opened again while the countdown runs
/// asks for no code and still confirms. Success shows the outcome 0.5 s later, whose close
/// reloads the detail screen below. Made with its plain initialiser; the presenter sets
/// `credentialID` and calls `requestResetCode` once the screen is shown. Main thread.
class ResetPassPhraseStep2 : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::optional<int64_t> credentialID;
  /// The identifier of the last accepted reset request; none until then.
  std::optional<std::string> responseID;

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<CustomTextField> txt_email_otp;
  std::weak_ptr<CustomTextField> txt_newPassphrase;
  std::weak_ptr<CustomTextField> txt_confirmPassphrase;
  std::weak_ptr<UILabel_Errors> lbl_result;
  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIImageView> img_logo;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// Asks the service for a code, unless the countdown of an earlier request still runs: then
  /// that request's format and countdown come back and resend stays disabled.
  void requestResetCode();
  /// While the countdown of the last request runs: its stored format and "responseID" on the
  /// screen, the countdown restarted, resend disabled, true. Otherwise resend enabled, false.
  bool restorePendingCountdown();
  /// The completion of the reset request, for this screen and for the screens that send the
  /// request on its behalf: a reply goes to `handleResetRequestReply` on the main queue.
  Completion<std::optional<Data>> resetRequestCompletion();
  /// Sends the code and the new passphrase; nothing without the credential, a "responseID",
  /// a code or a passphrase. What the lock and login screens resume for "reset_passphrase_step_2".
  void resetPassphraseConfirm();
  /// The step-2 gate's retry.
  void retryResetConfirm() { resetPassphraseConfirm(); }
  void handleResetRequestReply(const Data& reply);
  void handleResetConfirmReply(const Data& reply);

  void clicked_resend(UIButton& sender);
  void clicked_continue(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);
  void enableButtonWithTextField(UITextField& textField);

  bool textFieldShouldReturn(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

 private:
  void sendResetRequest();
  void applyCodeFormat(const JSON& reply);
  void applyPlaceholder(UITextField& field);
  void presentOutcome();
};
