/*
 * Ties the outlet and action names used in the activation screens' interface files to C++ members,
 * through the shared UIClassRegistry. Each screen is registered under its class with its own chain
 * of names, and the two PIN pads first pass through a common helper that adds what they share. The
 * recovery screens are added at the end by their own function.
 */
#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/activation/RecoveryCodeEntry.h"
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"

// The compiler checks the member pointers but not the strings. Renaming a C++ member fails to
// build until it is changed here, whereas a string that no longer matches the interface file goes
// unnoticed until the screen is loaded.
void registerActivationClasses() {
  auto& r = UIClassRegistry::shared();
  // Action names are written as selectors: the trailing colon stands for the sender argument and
  // is part of the name, so "back_clicked" without it would be a different action.
  r.registerClass<CheckLoginController, UIViewController>()
      .outlet("navItem", &CheckLoginController::navItem)
      .outlet("logo_top", &CheckLoginController::logo_top)
      .outlet("user_textField", &CheckLoginController::user_textField)
      .outlet("btn_continue", &CheckLoginController::btn_continue)
      .outlet("leftBarButton", &CheckLoginController::leftBarButton)
      .action("continue_clicked:", &CheckLoginController::continue_clicked)
      .action("back_clicked:", &CheckLoginController::back_clicked)
      .action("textdidChangeWithTextfield:", &CheckLoginController::textdidChangeWithTextfield);
  // Names are not uniform between screens: this one has "nav_item" and "leftBarItem" where the
  // login screen has "navItem" and "leftBarButton". Entries cannot be copied from one chain to
  // another unchanged.
  r.registerClass<ActivationViewController, UIViewController>()
      .outlet("nav_item", &ActivationViewController::nav_item)
      .outlet("txt_activationCode", &ActivationViewController::txt_activationCode)
      .outlet("btn_send", &ActivationViewController::btn_send)
      .outlet("btn_resend", &ActivationViewController::btn_resend)
      .outlet("btn_recovery", &ActivationViewController::btn_recovery)
      .outlet("scrollView", &ActivationViewController::scrollView)
      .outlet("img_logo", &ActivationViewController::img_logo)
      .outlet("leftBarItem", &ActivationViewController::leftBarItem)
      .action("clicked_sendrequest:", &ActivationViewController::clicked_sendrequest)
      .action("clicked_resend:", &ActivationViewController::clicked_resend)
      .action("backClicked:", &ActivationViewController::backClicked)
      .action("didChangeTextWithTextField:", &ActivationViewController::didChangeTextWithTextField);
  // The two PIN pads share their base's outlets.
  auto pinPad = [](UIClassInfo& pad) -> UIClassInfo& {
    // The explicit reference return type above matters: a deduced one would drop the reference,
    // and the entries each pad chains on afterwards would not reach the registered class. The
    // button names fix the layout: viewDidLoad labels each button by its member, so binding
    // "btn_3" to another key moves the 3 there, label and input together.
    return pad.outlet("txt_1", &ActivationPinPad::txt_1)
        .outlet("txt_2", &ActivationPinPad::txt_2)
        .outlet("txt_3", &ActivationPinPad::txt_3)
        .outlet("txt_4", &ActivationPinPad::txt_4)
        .outlet("txt_5", &ActivationPinPad::txt_5)
        .outlet("txt_6", &ActivationPinPad::txt_6)
        .outlet("btn_0", &ActivationPinPad::btn_0)
        .outlet("btn_1", &ActivationPinPad::btn_1)
        .outlet("btn_2", &ActivationPinPad::btn_2)
        .outlet("btn_3", &ActivationPinPad::btn_3)
        .outlet("btn_4", &ActivationPinPad::btn_4)
        .outlet("btn_5", &ActivationPinPad::btn_5)
        .outlet("btn_6", &ActivationPinPad::btn_6)
        .outlet("btn_7", &ActivationPinPad::btn_7)
        .outlet("btn_8", &ActivationPinPad::btn_8)
        .outlet("btn_9", &ActivationPinPad::btn_9)
        .outlet("btn_del", &ActivationPinPad::btn_del)
        .outlet("btn_enter", &ActivationPinPad::btn_enter)
        .outlet("lbl_form", &ActivationPinPad::lbl_form)
        .outlet("lbl_res", &ActivationPinPad::lbl_res)
        .outlet("nav_item_title", &ActivationPinPad::nav_item_title)
        .outlet("leftBarItem", &ActivationPinPad::leftBarItem)
        .action("handleRegisterWithSender:", &ActivationPinPad::handleRegisterWithSender);
  };
  // The parent named here is UIViewController, not ActivationPinPad, so the shared outlets come
  // only from `pinPad`. Without it the weak outlets would stay empty and viewDidLoad would skip
  // them, leaving the keys without digits.
  pinPad(r.registerClass<ActivateCreatePin, UIViewController>())
      .outlet("viewMain", &ActivateCreatePin::viewMain)
      .action("clicked_back:", &ActivateCreatePin::clicked_back)
      .action("click_del:", &ActivateCreatePin::click_del);
  // Deleting is "click_delete:" on this pad but "click_del:" on the other.
  pinPad(r.registerClass<ActivateConfirmPin, UIViewController>())
      .outlet("viewArea", &ActivateConfirmPin::viewArea)
      .action("clicked_back:", &ActivateConfirmPin::clicked_back)
      .action("click_delete:", &ActivateConfirmPin::click_delete);
  registerRecoveryClasses();
}
