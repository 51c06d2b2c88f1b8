#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>

class ContinueButton;
class CustomTextField;
class PhoneTextField;
class UIBarButtonItem;
class UIButton;
class UICustomTextView;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationItem;

/// The photo road's contact entry: a mobile number and an e-mail address start the registration
/// ("/registrations/initialize"), which sends a one-time code; an accepted start keeps the number
/// under "rsspPhone" and opens the code screen. Every reply's code format is stored under
/// "9-otp". Made with no arguments, from the interface file of its name. Main thread.
class InputEmailController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<PhoneTextField> phoneField;
  std::weak_ptr<CustomTextField> emailField;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UICustomTextView> lblReach1;
  std::weak_ptr<UICustomTextView> lblReach2;
  std::weak_ptr<UIImageView> flagImg;
  std::weak_ptr<UIView> verticalBorderView;
  std::weak_ptr<UILabel> phoneCodeLabel;

  void tapContinue(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);

  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  bool textFieldShouldReturn(UITextField& textField) override;

  /// Enabled exactly with at least nine characters of phone and a whole e-mail address.
  void updateContinueButton();
  /// One answer of the start call, on main (it may answer twice: each is handled).
  void handleInitializeReply(int64_t code, const JSON& reply, const std::string& msisdn);

 private:
  void applyPlaceholder(UITextField& field);
};

/// The code-field parameters of a reply announcing a registration code, as "9-otp" keeps them:
/// "duration" ("nextOtpDelay" when a whole number other than 0, else 60), "separator",
/// "lengLeft", "lengRight", "leng", "isEmptyFormat" and "requestID" (the reply's "responseID").
JSON registrationCodeParameters(const JSON& reply);
