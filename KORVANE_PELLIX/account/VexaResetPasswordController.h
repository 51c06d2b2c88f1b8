#pragma once

#include "KORVANE_PELLIX/account/VexaForgotPassword.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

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

/// The reset of a forgotten login password with a one-time code: the login screen asks the
/// service for a code, opens this screen with `username` and hands it the reply; the code field
/// takes the announced format, the resend countdown runs, and the code goes with the new password.
/// Success shows the outcome, which closes this screen back to the login screen. The resend delay
/// and the code's format outlive the screen (context `resetPassword`, "13-otp"): a resend while
/// the delay runs restores them instead of asking again. Main thread, but `applyOtpInfo`.
class VexaResetPasswordController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<CustomTextField> txt_otp;
  std::weak_ptr<CustomTextField> txt_newPass;
  std::weak_ptr<CustomTextField> txt_confirmPass;
  std::weak_ptr<UILabel_Errors> lbl_result;
  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<UINavigationItem> navItem;

  /// The code request the code answers, sent as "requestID" of the confirmation.
  std::string responseID;
  std::string username;

  void loadView() override;
  void viewDidLoad() override;

  /// Queues on the main queue the code format and the resend countdown of a code request's
  /// reply (its `json`). A reply refusing the request (a non-zero integer "error") shows its
  /// description instead: no format is kept and no countdown runs. Any thread.
  void applyOtpInfo(JSON reply);
  /// While the stored resend delay runs: the stored format and the countdown back, the resend
  /// button disabled, true. Otherwise the resend button enabled, false.
  bool resumeRunningCountdown();

  void clicked_back(UIBarButtonItem& sender);
  void clicked_resend(UIButton& sender);
  void clicked_continue(UIButton& sender);
  void enableButtonWithTextField(UITextField& textField);

  bool textFieldShouldReturn(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

  /// The confirmation's reply, on the main queue; nothing means no reply came.
  void handleResetResult(const std::optional<VexaForgotPasswordStep2>& result);
  /// A resent request's reply.
  void handleResendReply(const std::optional<VexaForgotPasswordStep1>& reply);

 private:
  void applyOtpInfoNow(const JSON& reply);
  void showMismatch();
  void applyEndPlaceholder(UITextField& field);
};
