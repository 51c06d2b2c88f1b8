#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationItem;

/// The choice of the identity document, over the terms. A chip citizen card takes the chip road
/// (`AuthenticationTermViewController`) while NFC reading is available and the owner has not
/// turned to photographs in this process, else the photo road with `CITIZEN_CARD`; a chip
/// passport takes the chip road while NFC reading is available, else toasts that the device
/// cannot; the other documents take the photo road (`RegisterStepCRL`). Made with no arguments,
/// from the interface file "RegisterViewController".
class RegisterViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return false; }

  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<UIImageView> logo_center;
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UILabel> lbl_not_register;
  std::weak_ptr<UILabel> lbl_email;
  std::weak_ptr<UILabel> lbl_hotline;
  std::weak_ptr<ContinueButton> btn_cccd_chip;
  std::weak_ptr<ContinueButton> btn_passport_chip;
  std::weak_ptr<ContinueButton> btn_cccd_nonchip;
  std::weak_ptr<ContinueButton> btn_passport_nonchip;
  std::weak_ptr<ContinueButton> btn_cmnd;

  void cccdChipHandle(UIButton& sender);
  void pasportChipHandle(UIButton& sender);
  void nonChipCCCDHandle(UIButton& sender);
  void noneChipPassportHandle(UIButton& sender);
  void cmndHandle(UIButton& sender);
  void backItemTap(UIBarButtonItem& sender);

  /// Starts the photo road for `type`: records it with its service kind and title in
  /// `RegistrationHelper`, then presents `RegisterStepCRL` with a push from the right.
  void openPhotoRegistration(OCRType type);

 private:
  /// Records the document kind for the chip road and opens the chip-reading guide.
  void openChipRoad(bool passport, const std::string& titleKey);
};
