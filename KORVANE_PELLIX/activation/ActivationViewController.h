#pragma once

#include "platform/foundation/JSON.h"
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
class UIButton_Switch;
class UIImageView;
class UINavigationItem;
class UIReloadButton;
class UIScrollView;

/// The screen on which the owner types the activation code the service sent: the code field in
/// the announced format, the resend button with its countdown, and the row that switches the
/// recovery code on for a first activation (hidden on a change of device). Send starts the
/// activation with the code as shown; the activation client opens the PIN creation. The format
/// and the countdown's end are kept outside the screen, so a screen made again while the
/// countdown runs shows both without asking for a new code. Laid out from the interface file
/// named after the class. Main thread.
class ActivationViewController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  // Set by the presenter.
  std::string username;
  /// Handed over by the password step; never read, logged or stored here.
  std::string password;
  /// The activation login's access token, which signs the resend and the code check.
  std::string accessToken;
  std::string deviceUUID;
  bool changeDevice = false;
  bool ssoEnable = false;

  /// The resend delay of the last send-code reply, in seconds.
  std::optional<int64_t> duration;

  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<CustomTextField> txt_activationCode;
  std::weak_ptr<ContinueButton> btn_send;
  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<UIButton_Switch> btn_recovery;
  std::weak_ptr<UIScrollView> scrollView;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<UIBarButtonItem> leftBarItem;

  void loadView() override;
  void viewDidLoad() override;

  /// `applyOtpInfo` with a send-code reply, queued on the main queue. Any thread.
  void applyOtpInfoOnMain(JSON reply);
  /// The reply's code format in the field and in the key store, and the resend countdown.
  void applyOtpInfo(const JSON& reply);
  /// The stored format in the field and the countdown resumed from its stored end.
  void restoreOtpFormat();
  /// Shows or hides the recovery row.
  void setRecoveryRowHidden(bool hidden);

  void clicked_sendrequest(UIButton& sender);
  void clicked_resend(UIButton& sender);
  void backClicked(UIBarButtonItem& sender);
  void didChangeTextWithTextField(UITextField& textField);

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

  /// A resend reply, on the session's queue: a new code's format and countdown when the reply is
  /// "error" 0 with a Boolean "changeDevice".
  void handleResendReply(const JSON& reply);
  void resetForNewCode(bool changeDevice, const JSON& reply);
  void showResendDelay();
  /// Sets "isUsingRecovery" when the activation will use the recovery code, and sends the code.
  void sendActivationCode();

 private:
  void applyPlaceholder();
};
