#pragma once

#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class CircleTextField;
class PasscodeSignButton;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UILabel_title_form;
class UINavigationItem;
class UIView;

/// What the two PIN screens of an activation share: six boxes filled by an on-screen keypad, the
/// prompt, the result line, the title, and the values the activation hands from screen to
/// screen. A digit goes into the first empty box; the sixth queues the screen's next step on the
/// main queue, so a further tap in the same turn finds the boxes full and does nothing. The PIN
/// lives only in the boxes and these screens' fields. Laid out from the interface file named
/// after the class. Main thread.
class ActivationPinPad : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<CircleTextField> txt_1, txt_2, txt_3, txt_4, txt_5, txt_6;
  std::weak_ptr<PasscodeSignButton> btn_0, btn_1, btn_2, btn_3, btn_4, btn_5, btn_6, btn_7, btn_8, btn_9;
  std::weak_ptr<PasscodeSignButton> btn_del;
  std::weak_ptr<PasscodeSignButton> btn_enter;  // an icon only; no action of its own
  std::weak_ptr<UILabel_title_form> lbl_form;
  std::weak_ptr<UILabel> lbl_res;
  std::weak_ptr<UINavigationItem> nav_item_title;
  std::weak_ptr<UIBarButtonItem> leftBarItem;  // the back item

  std::string activationToken;
  bool ssoEnable = false;
  bool isRecovery = false;
  bool changeDevice = false;
  std::optional<VexaAuthData> authData;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  /// A digit key: its label's digit into the first empty box.
  void handleRegisterWithSender(UIButton& sender);
  /// Empties the six boxes, from the sixth down.
  void clearPinBoxes();
  /// The six boxes' digits joined, trimmed.
  std::string enteredPin() const;

 protected:
  /// The prompt's localisation key.
  virtual std::string promptKey() const = 0;
  /// The keypad area the keys are sized against.
  virtual std::shared_ptr<UIView> keypadArea() const = 0;
  /// Runs on a later turn of the main queue once the sixth digit is in.
  virtual void pinEntered() = 0;
  /// Empties the last filled box.
  void deleteLastDigit();
  std::array<std::shared_ptr<CircleTextField>, 6> boxes() const;
};
