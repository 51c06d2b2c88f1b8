#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/MRZEditableController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

void registerEntryClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<VEXAInputMRZInfoController, UIViewController>()
      .outlet("btn_cardno", &VEXAInputMRZInfoController::btn_cardno)
      .outlet("btn_dob", &VEXAInputMRZInfoController::btn_dob)
      .outlet("btn_doe", &VEXAInputMRZInfoController::btn_doe)
      .outlet("btn_continue", &VEXAInputMRZInfoController::btn_continue)
      .outlet("navItem", &VEXAInputMRZInfoController::navItem)
      .action("openEditable:", &VEXAInputMRZInfoController::openEditable)
      .action("continueAction:", &VEXAInputMRZInfoController::continueAction)
      .action("backAction:", &VEXAInputMRZInfoController::backAction);
  r.registerClass<MRZEditableController, UIViewController>()
      .outlet("navItem", &MRZEditableController::navItem)
      .outlet("saveButton", &MRZEditableController::saveButton)
      .outlet("txt_input", &MRZEditableController::txt_input)
      .action("saveHandle:", &MRZEditableController::saveHandle)
      .action("backAction:", &MRZEditableController::backAction)
      .action("opneDatePicker", &MRZEditableController::opneDatePicker);
  r.registerClass<CitizenDetailViewController, UIViewController>()
      .outlet("nav", &CitizenDetailViewController::nav)
      .outlet("backItem", &CitizenDetailViewController::backItem)
      .outlet("btnCon", &CitizenDetailViewController::btnCon)
      .outlet("tableView", &CitizenDetailViewController::tableView)
      .action("btnBackTap:", &CitizenDetailViewController::btnBackTap)
      .action("btnConTap:", &CitizenDetailViewController::btnConTap);
  r.registerClass<PhoneOTPController, UIViewController>();
  registerLinkWebPage<PrivacyWeb>(r);
}
