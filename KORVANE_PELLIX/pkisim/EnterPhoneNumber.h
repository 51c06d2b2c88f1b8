#pragma once

#include "platform/foundation/String.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationItem;

/// The first step of binding a PKI SIM: the SIM's phone number, 9 to 15 digits. Continue opens
/// the code screen with the MSISDN "84" + the last nine digits typed (a leading 0 or 84 is
/// dropped that way) and asks for a code there, unless the countdown of a code sent earlier
/// still runs. Presented by the SIM list without inputs; the code screen closes it once the SIM
/// is bound. Main thread.
class EnterPhoneNumber : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UILabel> lbl_title;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UILabel> lbl_string;
  std::weak_ptr<CustomTextField> text_phone;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIView> lineView;
  std::weak_ptr<UIImageView> flagImage;
  std::weak_ptr<UILabel> lbl_phoneCode;

  void loadView() override;
  void viewDidLoad() override;

  void initialize_clicked(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  void didChangeText(UITextField& textField);

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
};
