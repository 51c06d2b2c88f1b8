/*
 * Binds the names used in interface files to the members of three session screens, so that loading
 * such a file can fill the weak outlets and route taps to the handlers. The texts are matched at
 * run time, which the compiler cannot check: a renamed member keeps its text here, and a changed
 * text needs the same change in the interface file.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/LogoutViewController.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

void registerSessionClasses() {
  auto& r = UIClassRegistry::shared();
  // A name ending in a colon goes with a handler that takes the sender, as login_clicked takes its
  // button, while clicked_biometric has no colon and no parameter. The text may differ from the
  // member's name.
  r.registerClass<userLoginViewController, UIViewController>()
      .outlet("lbl_user_name", &userLoginViewController::lbl_user_name)
      .outlet("password", &userLoginViewController::password)
      .outlet("btn_login", &userLoginViewController::btn_login)
      .outlet("btn_login_biometrics", &userLoginViewController::btn_login_biometrics)
      .outlet("viewMain", &userLoginViewController::viewMain)
      .outlet("img_logo", &userLoginViewController::img_logo)
      .outlet("navItem", &userLoginViewController::navItem)
      .outlet("btn_forgotPassword", &userLoginViewController::btn_forgotPassword)
      .action("login_clickedWithSender:", &userLoginViewController::login_clicked)
      .action("clicked_biometric", &userLoginViewController::clicked_biometric);
  // Registered with its base class alone: this entry binds no outlet and no action.
  r.registerClass<CheckBearer, UIViewController>();
  r.registerClass<LogoutViewController, UIViewController>()
      .outlet("navItem", &LogoutViewController::navItem)
      .outlet("nav_bar", &LogoutViewController::nav_bar)
      .outlet("btn_continue_logout", &LogoutViewController::btn_continue_logout)
      .outlet("stringAnswer", &LogoutViewController::stringAnswer)
      .outlet("img_logo", &LogoutViewController::img_logo)
      .outlet("img_logout", &LogoutViewController::img_logout)
      .action("back_clicked:", &LogoutViewController::back_clicked)
      .action("btn_continue:", &LogoutViewController::btn_continue);
}
