#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UILogoImage;
class UINavigationBar;
class UINavigationItem;
class UIReloadButton;

/// The photo road's one-time code: the field formatted from "9-otp", the resend countdown, and
/// the verification ("/registrations/verify") with the code as shown. An accepted code keeps the
/// reply's "responseID" in `RegistrationHelper.requestVerifiID`, closes this screen and has the
/// contact entry open the capture guide. Made with no arguments by the contact entry, which calls
/// `loadOTPFormatOnMain` once it is shown. Main thread.
class RegisterOTPController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  /// Queues on main: the field's format and texts from "9-otp", then the resend countdown.
  void loadOTPFormatOnMain();

  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UILogoImage> img_logo;
  std::weak_ptr<CustomTextField> txt_otp;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIReloadButton> btn_resend;
  /// The identifier the verification sends as "requestID".
  std::string responseID;

  void tapContinue(UIButton& sender);
  void tapResend(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);
  void textFieldEditing(UITextField& textField);

  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 private:
  void loadOTPFormat();
  void handleVerifyReply(int64_t code, const JSON& reply);
  void handleResendReply(int64_t code, const JSON& reply);
  void applyPlaceholder(UITextField& field);
  void updateContinueButton();
};
