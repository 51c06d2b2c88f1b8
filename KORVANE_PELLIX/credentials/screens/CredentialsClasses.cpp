/*
 * Makes two credential screens known to the shared class registry, so that interface files can
 * refer to them by name. For each class it ties outlet names to the members that receive the
 * views, and action names to the methods that the controls call. The names are plain strings, so
 * the compiler does not notice when one stops matching the interface file.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

// Has to run before an interface file naming one of these classes is loaded, since the names are
// looked up at run time.
void registerCredentialsClasses() {
  auto& r = UIClassRegistry::shared();
  // The second type is the superclass. The colon ending an action name belongs to it and marks the
  // sender argument.
  r.registerClass<CertListController, UIViewController>()
      .outlet("navBar", &CertListController::navBar)
      .outlet("navTitle", &CertListController::navTitle)
      .outlet("btn_back", &CertListController::btn_back)
      .outlet("statusView", &CertListController::statusView)
      .outlet("btn_change_status", &CertListController::btn_change_status)
      .outlet("tbStatusHeight", &CertListController::tbStatusHeight)
      .outlet("btn_add_certificate", &CertListController::btn_add_certificate)
      .outlet("lbl_noCert", &CertListController::lbl_noCert)
      .outlet("tb_certs", &CertListController::tb_certs)
      .outlet("tb_status", &CertListController::tb_status)
      .action("handleBack:", &CertListController::handleBack)
      .action("handleShowStatus:", &CertListController::handleShowStatus)
      .action("handleAddCert:", &CertListController::handleAddCert);
  // Outlet and action names for one button need not resemble each other: btn_pin is the view,
  // confirm_pin: the action.
  r.registerClass<CertificateInfo, UIViewController>()
      .outlet("nav_item", &CertificateInfo::nav_item)
      .outlet("btn_back", &CertificateInfo::btn_back)
      .outlet("table_info", &CertificateInfo::table_info)
      .outlet("buttonsView", &CertificateInfo::buttonsView)
      .outlet("btn_confirm", &CertificateInfo::btn_confirm)
      .outlet("btn_touch", &CertificateInfo::btn_touch)
      .outlet("btn_identity", &CertificateInfo::btn_identity)
      .outlet("btn_pin", &CertificateInfo::btn_pin)
      .action("back_click:", &CertificateInfo::back_click)
      .action("clicked_confirm:", &CertificateInfo::clicked_confirm)
      .action("confirm_touchID:", &CertificateInfo::confirm_touchID)
      .action("tapIdentity:", &CertificateInfo::tapIdentity)
      .action("confirm_pin:", &CertificateInfo::confirm_pin);
}
