#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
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
class UIReloadButton;

/// The second step of the phone change: the codes for the current and the new number (digits
/// only), a running change-phone countdown resumed with its stored format. It sends nothing:
/// continue has no action and resend only resumes a countdown. Made with its plain initialiser;
/// its layout is its interface file. Main thread.
class PhoneStep2 : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::string phoneNum;
  std::optional<int64_t> credentialID;

  std::weak_ptr<CustomTextField> txt_oldPhone;
  std::weak_ptr<CustomTextField> txt_newPhone;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UINavigationItem> nav_item;

  void loadView() override;
  void viewDidLoad() override;
  /// Queued on main: only a countdown of `context` that still runs is resumed.
  void resumeCountdown(identifyTimer context);
  void clicked_resend(UIButton& sender);
  void clicked_continue(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void didChangeTextWithTextField(UITextField& textField);
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 private:
  void applyPlaceholder(UITextField& field);
};
