/*
 * Registers four view controller classes with the shared class registry, each with
 * UIViewController as its base. Every registration is one chain that ties outlet names to member
 * pointers and action selectors to handler methods. The compiler checks the member pointers, but
 * nothing here checks the strings.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/core/ChooseLang.h"
#include "KORVANE_PELLIX/core/ConfirmLang.h"
#include "KORVANE_PELLIX/core/HomeController.h"
#include "KORVANE_PELLIX/core/NewMainController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

// The names are plain text, so renaming a C++ member leaves its string as it was. Change a string
// only together with whatever refers to the outlet or action by that name.
void registerCoreClasses() {
  auto& r = UIClassRegistry::shared();
  // The trailing colon belongs to the selector and marks one argument, the sender;
  // "continue_clicked" without it would be a different name.
  r.registerClass<NewMainController, UIViewController>()
      .outlet("img_logo", &NewMainController::img_logo)
      .outlet("tb_lang", &NewMainController::tb_lang)
      .outlet("btn_continue", &NewMainController::btn_continue)
      .outlet("btn_createAcc", &NewMainController::btn_createAcc)
      .action("continue_clicked:", &NewMainController::continue_clicked)
      .action("register_clickedWithSender:", &NewMainController::register_clickedWithSender);
  r.registerClass<HomeController, UIViewController>()
      .outlet("lbl_hello", &HomeController::lbl_hello)
      .outlet("lbl_fullname", &HomeController::lbl_fullname)
      .outlet("btn_inbox", &HomeController::btn_inbox)
      .outlet("btn_scanqr", &HomeController::btn_scanqr)
      .outlet("btn_setting", &HomeController::btn_setting)
      .action("inbox_clicked:", &HomeController::inbox_clicked)
      .action("scanqr_click:", &HomeController::scanqr_click)
      .action("setting_clicked:", &HomeController::setting_clicked);
  // The outlet name "tb_lang" is also used by NewMainController; each chain binds it to its own
  // class's member.
  r.registerClass<ChooseLang, UIViewController>()
      .outlet("navBar", &ChooseLang::navBar)
      .outlet("navItem", &ChooseLang::navItem)
      .outlet("tb_lang", &ChooseLang::tb_lang)
      .outlet("btn_back", &ChooseLang::btn_back)
      .action("goBack_clicked:", &ChooseLang::goBack_clicked);
  r.registerClass<ConfirmLang, UIViewController>()
      .outlet("lbl_message", &ConfirmLang::lbl_message)
      .outlet("lbl_language", &ConfirmLang::lbl_language)
      .outlet("btn_confirm", &ConfirmLang::btn_confirm)
      .outlet("btn_cancel", &ConfirmLang::btn_cancel)
      .action("confirm_clicked:", &ConfirmLang::confirm_clicked)
      .action("cancel_clicked:", &ConfirmLang::cancel_clicked);
}
