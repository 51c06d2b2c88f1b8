#pragma once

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
class UINavigationItem;

/// The first step of changing the e-mail address bound to the credential `credentialID`: the new
/// address, continue only while it has an address's form, and the credential's own address
/// refused. Made with its plain initialiser; `newEmail` starts as the address the credential has
/// now. Its layout is its interface file. Main thread.
class EmailStep1 : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::optional<int64_t> credentialID;
  std::string newEmail;

  std::weak_ptr<CustomTextField> txt_new_email;
  std::weak_ptr<ContinueButton> btn_continue_inden;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UINavigationItem> navItem;

  void loadView() override;
  void viewDidLoad() override;

  void enableButtonWithTextField(UITextField& textField);
  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  void clicked_sendNewEmail(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);
  /// Step 2 with the address as typed, which then sends the request (or resumes its countdown).
  void showEmailStep2();

 private:
  void applyPlaceholder();
};
