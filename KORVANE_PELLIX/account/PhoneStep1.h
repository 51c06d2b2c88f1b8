#pragma once

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;

/// The first step of changing a credential's phone number: the new number (continue from six
/// characters), then step 2. Nothing opens it yet and neither step talks to the service. Made with
/// its plain initialiser; its layout is its interface file. Main thread.
class PhoneStep1 : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::optional<int64_t> credentialID;

  std::weak_ptr<CustomTextField> txt_newPhone;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UINavigationItem> nav_item;

  void loadView() override;
  void viewDidLoad() override;
  void enableButtonWithTextField(UITextField& textField);
  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  void clicked_changePhoneStep1(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);
  void showPhoneStep2();

 private:
  void applyPlaceholder();
};
