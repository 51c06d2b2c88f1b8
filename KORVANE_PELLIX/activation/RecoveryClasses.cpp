/*
 * Tells the class registry which names the interface files may use for the two recovery-code
 * screens and the settings alert, and which member each name stands for. An outlet name leads to a
 * weak pointer the loader can fill, an action name to the method a control calls. The shared part
 * of the code screens is added by one local helper, after which each screen chains its own
 * entries. The strings have to agree with the interface files, so renaming a C++ member does not
 * by itself call for a new string.
 */
#include "KORVANE_PELLIX/activation/CurrentRecovery.h"
#include "KORVANE_PELLIX/activation/NewRecoveryCode.h"
#include "KORVANE_PELLIX/activation/OpenSettingAlert.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

// Registration has to come before the first of these screens loads its interface file, because
// loading looks the names up here.
void registerRecoveryClasses() {
  auto& r = UIClassRegistry::shared();
  // The two code screens share their base's outlets and actions.
  auto entry = [](UIClassInfo& screen) -> UIClassInfo& {
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the entries chained after the call would be added to that copy instead of the registered
    // class.
    return screen.outlet("txt_recoveryCode", &RecoveryCodeEntry::txt_recoveryCode)
        .outlet("btn_selectRecoveryLength", &RecoveryCodeEntry::btn_selectRecoveryLength)
        .outlet("lbl_selectDigits", &RecoveryCodeEntry::lbl_selectDigits)
        .outlet("radio_6digits", &RecoveryCodeEntry::radio_6digits)
        .outlet("radio_12digits", &RecoveryCodeEntry::radio_12digits)
        .outlet("stackRCChange", &RecoveryCodeEntry::stackRCChange)
        .outlet("nav_item", &RecoveryCodeEntry::nav_item)
        .outlet("leftBarItem", &RecoveryCodeEntry::leftBarItem)
        .action("radio_changed:", &RecoveryCodeEntry::radio_changed)
        .action("tapSelectRecoveryLength:", &RecoveryCodeEntry::tapSelectRecoveryLength)
        .action("enableButtonWithTextField:", &RecoveryCodeEntry::enableButtonWithTextField);
  };
  // The registered parent is UIViewController, as RecoveryCodeEntry has no registration of its
  // own; its members reach the screen through the helper. A new outlet in that base therefore
  // belongs in the helper, once for both screens.
  entry(r.registerClass<NewRecoveryCode, UIViewController>())
      .outlet("btn_continue", &NewRecoveryCode::btn_continue)
      .outlet("send_continue", &NewRecoveryCode::send_continue)
      .outlet("logo", &NewRecoveryCode::logo)
      .outlet("lbl1", &NewRecoveryCode::lbl1)
      .outlet("three_label", &NewRecoveryCode::three_label)
      .outlet("viewMain", &NewRecoveryCode::viewMain)
      .action("clicked_continue:", &NewRecoveryCode::clicked_continue)
      .action("clicked_sendAndContinue:", &NewRecoveryCode::clicked_sendAndContinue)
      .action("clicked_back:", &NewRecoveryCode::clicked_back);
  // "lbl1" and "clicked_back:" appear for both code screens but are bound to separate members of
  // each class, so they stay out of the helper.
  entry(r.registerClass<CurrentRecovery, UIViewController>())
      .outlet("btn_sendRequest", &CurrentRecovery::btn_sendRequest)
      .outlet("lbl1", &CurrentRecovery::lbl1)
      .outlet("img_logo", &CurrentRecovery::img_logo)
      .action("clicked_sendRequest:", &CurrentRecovery::clicked_sendRequest)
      .action("clicked_back:", &CurrentRecovery::clicked_back);
  // The action names do not follow the outlet names here: "clicked_agree:" opens the settings and
  // "clicked_cancel:" closes the card.
  r.registerClass<OpenSettingAlert, UIViewController>()
      .outlet("alertView", &OpenSettingAlert::alertView)
      .outlet("lbl_caption", &OpenSettingAlert::lbl_caption)
      .outlet("lbl_message", &OpenSettingAlert::lbl_message)
      .outlet("separator_vertical", &OpenSettingAlert::separator_vertical)
      .outlet("separator_horizontal", &OpenSettingAlert::separator_horizontal)
      .outlet("stack_buttons", &OpenSettingAlert::stack_buttons)
      .outlet("btn_open", &OpenSettingAlert::btn_open)
      .outlet("btn_close", &OpenSettingAlert::btn_close)
      .action("clicked_agree:", &OpenSettingAlert::clicked_agree)
      .action("clicked_cancel:", &OpenSettingAlert::clicked_cancel);
}
