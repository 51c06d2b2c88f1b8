/*
 * Binds the names used by interface files to C++ members, so that a screen loaded from its layout
 * gets its outlets filled and its controls wired to methods. One function passes the shared
 * UIClassRegistry through a chain of calls per class: the class with its platform base, then
 * outlets as name and data member, then actions as selector and method. Headers such as
 * AuthenticationTermViewController.h only forward declare their outlet types, so the view headers
 * are included here to make those types complete. The registration has to run before the first of
 * these interface files is loaded.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/ConsentViewController.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"
#include "KORVANE_PELLIX/registration/capture/MeetingRoomVC.h"
#include "KORVANE_PELLIX/registration/capture/MrzTableViewCell.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep2ViewController.h"
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"
#include "KORVANE_PELLIX/registration/capture/RegisterViewController.h"
#include "KORVANE_PELLIX/registration/capture/ScanMRZ.h"
#include "KORVANE_PELLIX/registration/capture/TermViewController.h"
#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAMrzScannerController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITextView.h"
#include "platform/webkit/WKWebView.h"

namespace {

/// The consent and the terms share their layout's names.
template <class Screen>
void registerAgreementScreen(UIClassRegistry& r) {
  // The member pointers are taken from AgreementScreen while the registered class is Screen, which
  // works because a pointer to a base's member converts to one of the derived class. Screen
  // therefore has to derive from AgreementScreen. An outlet added here reaches both instantiations
  // below, so it belongs here only if both layouts use the name.
  r.registerClass<Screen, UIViewController>()
      .outlet("nav", &AgreementScreen::nav)
      .outlet("navItem", &AgreementScreen::navItem)
      .outlet("backItem", &AgreementScreen::backItem)
      .outlet("termTextView", &AgreementScreen::termTextView)
      .outlet("view_tf", &AgreementScreen::view_tf)
      .outlet("logo_top", &AgreementScreen::logo_top)
      .outlet("btn_agree", &AgreementScreen::btn_agree)
      .outlet("btn_dontAgree", &AgreementScreen::btn_dontAgree)
      .outlet("lblTerm", &AgreementScreen::lblTerm)
      .action("btnAgree:", &AgreementScreen::btnAgree)
      .action("btnDontAgree:", &AgreementScreen::btnDontAgree)
      .action("backItemTap:", &AgreementScreen::backItemTap);
}

}  // namespace

// The camera and conference views are made in code: no platform class to register here.
void registerCaptureClasses() {
  // Taken by reference, so every chain below adds to the one shared registry and not to a copy.
  auto& r = UIClassRegistry::shared();
  // TermsWeb is bound by a shared template helper, so its names are not spelled out in a chain
  // here.
  registerLinkWebPage<TermsWeb>(r);
  // The strings are plain text that the compiler cannot check against the layout. Renaming a C++
  // member is harmless as long as its string stays; changing a string means changing the interface
  // file with it.
  r.registerClass<FinalRegistrationController, UIViewController>()
      .outlet("tb_info", &FinalRegistrationController::tb_info)
      .outlet("navItem", &FinalRegistrationController::navItem)
      .outlet("navBar", &FinalRegistrationController::navBar)
      .outlet("btn_continue", &FinalRegistrationController::btn_continue)
      .action("tapContinue:", &FinalRegistrationController::tapContinue)
      .action("back:", &FinalRegistrationController::back)
      .action("clearSign:", &FinalRegistrationController::clearSign);
  // ResultAlertView is a data member here, although a header of the same name is included above.
  // The qualified &VEXAFaceMatchController:: form picks the member.
  r.registerClass<VEXAFaceMatchController, UIViewController>()
      .outlet("viewMain", &VEXAFaceMatchController::viewMain)
      .outlet("navItem", &VEXAFaceMatchController::navItem)
      .outlet("ResultAlertView", &VEXAFaceMatchController::ResultAlertView)
      .outlet("progressView", &VEXAFaceMatchController::progressView)
      .action("backAction:", &VEXAFaceMatchController::backAction);
  // The selector keeps its full spelling, "openMeetingWithSender:", with the trailing colon that
  // marks a sender argument. Without the colon it would be a different selector and a control
  // sending the full one would not match.
  r.registerClass<MeetingController, UIViewController>()
      .outlet("navBar", &MeetingController::navBar)
      .outlet("navItem", &MeetingController::navItem)
      .outlet("videoButton", &MeetingController::videoButton)
      .outlet("lbl_requestJoin", &MeetingController::lbl_requestJoin)
      .action("openMeetingWithSender:", &MeetingController::openMeetingWithSender)
      .action("back:", &MeetingController::back);
  // "tapBack" has no colon, unlike the other actions in this function: by the platform's selector
  // convention it is sent without a sender. Adding a colon for uniformity would break the match
  // with a layout that names it this way.
  r.registerClass<MeetingRoomVC, UIViewController>()
      .outlet("navItem", &MeetingRoomVC::navItem)
      .outlet("navBar", &MeetingRoomVC::navBar)
      .outlet("meetingHostView", &MeetingRoomVC::meetingHostView)
      .action("tapBack", &MeetingRoomVC::tapBack);
  // The consent and the terms are registered as two separate classes with the same names, so each
  // layout can name its own class while the bindings are kept in one place.
  registerAgreementScreen<ConsentViewController>(r);
  registerAgreementScreen<TermViewController>(r);
  // Each of the five document buttons has an outlet and a handler of its own, so the choice is
  // known from which method runs and not from inspecting the sender. The spellings
  // "pasportChipHandle:" and "noneChipPassportHandle:" are part of the contract with the layout:
  // tidying them in the strings alone would cut those buttons off from their handlers.
  r.registerClass<RegisterViewController, UIViewController>()
      .outlet("logo_top", &RegisterViewController::logo_top)
      .outlet("logo_center", &RegisterViewController::logo_center)
      .outlet("nav", &RegisterViewController::nav)
      .outlet("navItem", &RegisterViewController::navItem)
      .outlet("backItem", &RegisterViewController::backItem)
      .outlet("lbl_not_register", &RegisterViewController::lbl_not_register)
      .outlet("lbl_email", &RegisterViewController::lbl_email)
      .outlet("lbl_hotline", &RegisterViewController::lbl_hotline)
      .outlet("btn_cccd_chip", &RegisterViewController::btn_cccd_chip)
      .outlet("btn_passport_chip", &RegisterViewController::btn_passport_chip)
      .outlet("btn_cccd_nonchip", &RegisterViewController::btn_cccd_nonchip)
      .outlet("btn_passport_nonchip", &RegisterViewController::btn_passport_nonchip)
      .outlet("btn_cmnd", &RegisterViewController::btn_cmnd)
      .action("cccdChipHandle:", &RegisterViewController::cccdChipHandle)
      .action("pasportChipHandle:", &RegisterViewController::pasportChipHandle)
      .action("nonChipCCCDHandle:", &RegisterViewController::nonChipCCCDHandle)
      .action("noneChipPassportHandle:", &RegisterViewController::noneChipPassportHandle)
      .action("cmndHandle:", &RegisterViewController::cmndHandle)
      .action("backItemTap:", &RegisterViewController::backItemTap);
  // The twelve outlets and two actions match the members declared in the class's header. They are
  // weak pointers, so the view tree owns the views, and code using an outlet has to lock it and
  // allow for null. The step labels and their number labels are bound one by one; a fourth step
  // would need both a member and a line here.
  r.registerClass<AuthenticationTermViewController, UIViewController>()
      .outlet("logo_top", &AuthenticationTermViewController::logo_top)
      .outlet("logo_center", &AuthenticationTermViewController::logo_center)
      .outlet("nav", &AuthenticationTermViewController::nav)
      .outlet("btn_continue", &AuthenticationTermViewController::btn_continue)
      .outlet("lblAuthenTerm", &AuthenticationTermViewController::lblAuthenTerm)
      .outlet("backItem", &AuthenticationTermViewController::backItem)
      .outlet("lbl_step1", &AuthenticationTermViewController::lbl_step1)
      .outlet("lbl_step2", &AuthenticationTermViewController::lbl_step2)
      .outlet("lbl_step3", &AuthenticationTermViewController::lbl_step3)
      .outlet("lbl_num_step1", &AuthenticationTermViewController::lbl_num_step1)
      .outlet("lbl_num_step2", &AuthenticationTermViewController::lbl_num_step2)
      .outlet("lbl_num_step3", &AuthenticationTermViewController::lbl_num_step3)
      .action("btnBackTap:", &AuthenticationTermViewController::btnBackTap)
      .action("btnContinueTap:", &AuthenticationTermViewController::btnContinueTap);
  // The layout uses "btnCon" both for the button's outlet and, with a colon, for its action. C++
  // does not allow a data member and a method of the same name in one class, so the selector
  // "btnCon:" maps to btnCon_tapped. This is a pair whose string and method name differ on
  // purpose.
  r.registerClass<ScanMRZ, UIViewController>()
      .outlet("viewMain", &ScanMRZ::viewMain)
      .outlet("logo_top", &ScanMRZ::logo_top)
      .outlet("nav", &ScanMRZ::nav)
      .outlet("lblname1", &ScanMRZ::lblname1)
      .outlet("img_document", &ScanMRZ::img_document)
      .outlet("lbl_1", &ScanMRZ::lbl_1)
      .outlet("lbl_2", &ScanMRZ::lbl_2)
      .outlet("lbl_3", &ScanMRZ::lbl_3)
      .outlet("lbl_guide_step1", &ScanMRZ::lbl_guide_step1)
      .outlet("lbl_guide_step2", &ScanMRZ::lbl_guide_step2)
      .outlet("lbl_guide_step3", &ScanMRZ::lbl_guide_step3)
      .outlet("btnCon", &ScanMRZ::btnCon)
      .action("btnCon:", &ScanMRZ::btnCon_tapped)
      .action("backItemTap:", &ScanMRZ::backItemTap);
  // The camera's container and the helper views are outlets, while what the camera shows is built
  // in code. Tapping for manual input arrives through "openInputAction:", apart from the way back.
  r.registerClass<VEXAMrzScannerController, UIViewController>()
      .outlet("navBar", &VEXAMrzScannerController::navBar)
      .outlet("navItem", &VEXAMrzScannerController::navItem)
      .outlet("cameraView", &VEXAMrzScannerController::cameraView)
      .outlet("y_helperStack", &VEXAMrzScannerController::y_helperStack)
      .outlet("lbl_helper_mrz", &VEXAMrzScannerController::lbl_helper_mrz)
      .outlet("btn_clickhere", &VEXAMrzScannerController::btn_clickhere)
      .outlet("stack_helper", &VEXAMrzScannerController::stack_helper)
      .action("backAction:", &VEXAMrzScannerController::backAction)
      .action("openInputAction:", &VEXAMrzScannerController::openInputAction);
  // Names such as "lbl1", "nav" and "img_nfc" appear again in the next class. They do not clash,
  // because each chain binds names to members of its own class.
  r.registerClass<NFCStep1ViewController, UIViewController>()
      .outlet("logo_top", &NFCStep1ViewController::logo_top)
      .outlet("nav", &NFCStep1ViewController::nav)
      .outlet("backItem", &NFCStep1ViewController::backItem)
      .outlet("lbl1", &NFCStep1ViewController::lbl1)
      .outlet("lbl2", &NFCStep1ViewController::lbl2)
      .outlet("lbl3", &NFCStep1ViewController::lbl3)
      .outlet("btnCon", &NFCStep1ViewController::btnCon)
      .outlet("img_nfc", &NFCStep1ViewController::img_nfc)
      .action("btnConTap:", &NFCStep1ViewController::btnConTap)
      .action("backItemTap:", &NFCStep1ViewController::backItemTap);
  // Three separate ways out of this screen are wired: another try, the way back, and the change to
  // "changeToOCRScan:". Each needs its own selector, so a layout control cannot reach one through
  // another.
  r.registerClass<NFCStep2ViewController, UIViewController>()
      .outlet("nav", &NFCStep2ViewController::nav)
      .outlet("backItem", &NFCStep2ViewController::backItem)
      .outlet("lbl1", &NFCStep2ViewController::lbl1)
      .outlet("reloadButton", &NFCStep2ViewController::reloadButton)
      .outlet("img_nfc", &NFCStep2ViewController::img_nfc)
      .outlet("tv_notifi", &NFCStep2ViewController::tv_notifi)
      .outlet("btn_changeMethod", &NFCStep2ViewController::btn_changeMethod)
      .action("tapTryAgain:", &NFCStep2ViewController::tapTryAgain)
      .action("backItemTap:", &NFCStep2ViewController::backItemTap)
      .action("changeToOCRScan:", &NFCStep2ViewController::changeToOCRScan);
  // The platform base is UITableViewCell here, not UIViewController. The base given has to be a
  // real base of the class, since a table expects a cell from this layout.
  r.registerClass<MrzTableViewCell, UITableViewCell>().outlet("mrzLine1", &MrzTableViewCell::mrzLine1);
  // These last two have no outlets or actions to bind, but are still registered so that their
  // class names can be resolved.
  r.registerClass<RegisterStepCRL, UIViewController>();
  r.registerClass<FaceLiveNessViewController, UIViewController>();
}
