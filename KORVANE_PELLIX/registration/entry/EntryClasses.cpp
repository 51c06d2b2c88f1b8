/*
 * Ties the names used in interface files to C++ members for the screens and the table cell of the
 * registration entry steps. Each registerClass call opens an entry for one class, and the chained
 * outlet and action calls add its views and handlers to it. The phone and e-mail steps share a
 * helper for what they have in common and then add their own names. The strings are a contract
 * with the interface files: renaming a member is free, but a changed string must change on both
 * sides, and registration has to happen before a screen that relies on it is loaded.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"
#include "KORVANE_PELLIX/registration/entry/InputConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/MRZEditableController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

namespace {

/// The outlets and actions the phone and e-mail steps share.
UIClassInfo& registerCodeStep(UIClassInfo& info) {
  // The members are named through ContactCodeStep, so one list serves both derived screens. The
  // same info is handed back, which lets the caller go on chaining. As in UIKit selectors, a
  // trailing colon marks an action that takes its sender; updateTime has none.
  return info.outlet("navBar", &ContactCodeStep::navBar)
      .outlet("navItem", &ContactCodeStep::navItem)
      .outlet("inputTextField", &ContactCodeStep::inputTextField)
      .outlet("otpTextField", &ContactCodeStep::otpTextField)
      .outlet("buttonContinue", &ContactCodeStep::buttonContinue)
      .outlet("buttonSendOTP", &ContactCodeStep::buttonSendOTP)
      .outlet("selectOptionsView", &ContactCodeStep::selectOptionsView)
      .outlet("stackOptionsChange", &ContactCodeStep::stackOptionsChange)
      .outlet("lbl_selectOption", &ContactCodeStep::lbl_selectOption)
      .outlet("btn_noChange", &ContactCodeStep::btn_noChange)
      .outlet("btn_change", &ContactCodeStep::btn_change)
      .action("selectedAuth:", &ContactCodeStep::selectedAuth)
      .action("tapBack:", &ContactCodeStep::tapBack)
      .action("updateTime", &ContactCodeStep::updateTime);
}

}  // namespace

void registerEntryClasses() {
  auto& r = UIClassRegistry::shared();
  // The first type is the class being described and the second the platform class it is registered
  // under. The string, not the member's name, is what an interface file is matched against, so the
  // two could differ.
  r.registerClass<VEXAInputMRZInfoController, UIViewController>()
      .outlet("btn_cardno", &VEXAInputMRZInfoController::btn_cardno)
      .outlet("btn_dob", &VEXAInputMRZInfoController::btn_dob)
      .outlet("btn_doe", &VEXAInputMRZInfoController::btn_doe)
      .outlet("btn_continue", &VEXAInputMRZInfoController::btn_continue)
      .outlet("navItem", &VEXAInputMRZInfoController::navItem)
      .action("openEditable:", &VEXAInputMRZInfoController::openEditable)
      .action("continueAction:", &VEXAInputMRZInfoController::continueAction)
      .action("backAction:", &VEXAInputMRZInfoController::backAction);
  // The spelling of opneDatePicker is part of the name, so correcting it here alone would break
  // the link to an interface file that uses it.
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
  // Several names here, such as tableView and btnConTap:, also occur in the class above. They do
  // not clash, because each chain belongs to its own class and points at that class's members.
  r.registerClass<ConfirmViewController, UIViewController>()
      .outlet("nav", &ConfirmViewController::nav)
      .outlet("backItem", &ConfirmViewController::backItem)
      .outlet("btnCon", &ConfirmViewController::btnCon)
      .outlet("tableView", &ConfirmViewController::tableView)
      .action("backItemTap:", &ConfirmViewController::backItemTap)
      .action("btnConTap:", &ConfirmViewController::btnConTap)
      .action("clearSign:", &ConfirmViewController::clearSign);
  r.registerClass<InputConfirmViewController, UIViewController>()
      .outlet("logo_top", &InputConfirmViewController::logo_top)
      .outlet("btnSave", &InputConfirmViewController::btnSave)
      .outlet("txtInput", &InputConfirmViewController::txtInput)
      .outlet("navItem", &InputConfirmViewController::navItem)
      .outlet("nav", &InputConfirmViewController::nav)
      .action("btnSaveTap:", &InputConfirmViewController::btnSaveTap)
      .action("backItemTap:", &InputConfirmViewController::backItemTap);
  // Wraps the fresh entry so that the shared names go in first; the calls after it add what
  // belongs to the phone step alone.
  registerCodeStep(r.registerClass<PhoneOTPController, UIViewController>())
      .outlet("lblCountryCode", &PhoneOTPController::lblCountryCode)
      .outlet("verticalSeparator", &PhoneOTPController::verticalSeparator)
      .action("tapSendOTP:", &PhoneOTPController::tapSendOTP)
      .action("tapContinue:", &PhoneOTPController::tapContinue);
  // Send and Continue are bound here and not in the shared helper because each step has its own
  // handlers, which ContactCodeStep's list cannot name for both.
  registerCodeStep(r.registerClass<EmailOTPController, UIViewController>())
      .action("tapSendOTP:", &EmailOTPController::tapSendOTP)
      .action("tapContinue:", &EmailOTPController::tapContinue)
      .action("textDidChangedWithTextField:", &EmailOTPController::textDidChangedWithTextField);
  registerLinkWebPage<PrivacyWeb>(r);
  // Registered as a table cell, not as a screen, so its outlets belong to each cell made and not
  // to the form that shows it.
  r.registerClass<SignatureCell, UITableViewCell>()
      .outlet("signaturePad", &SignatureCell::signaturePad)
      .outlet("btn_clear", &SignatureCell::btn_clear)
      .outlet("lbl_notifi", &SignatureCell::lbl_notifi)
      .outlet("lbl_Date", &SignatureCell::lbl_Date)
      .outlet("lbl_Owner", &SignatureCell::lbl_Owner)
      .outlet("lbl_fullName", &SignatureCell::lbl_fullName)
      .action("clearWithSender:", &SignatureCell::clearWithSender);
}
