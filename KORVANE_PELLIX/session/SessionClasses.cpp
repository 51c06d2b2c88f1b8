#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

void registerSessionClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<SecondLoginViewController, UIViewController>()
      .outlet("nav_item", &SecondLoginViewController::nav_item)
      .outlet("barbuttonItem", &SecondLoginViewController::barbuttonItem)
      .outlet("txt_username", &SecondLoginViewController::txt_username)
      .outlet("txt_password", &SecondLoginViewController::txt_password)
      .outlet("btn_login", &SecondLoginViewController::btn_login)
      .outlet("btn_forgotPassword", &SecondLoginViewController::btn_forgotPassword)
      .outlet("img_logo", &SecondLoginViewController::img_logo)
      .action("textdidChangeWithTextfield:", &SecondLoginViewController::textdidChangeWithTextfield)
      .action("clicked_login:", &SecondLoginViewController::clicked_login)
      .action("clicked_barItem:", &SecondLoginViewController::clicked_barItem);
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
}
