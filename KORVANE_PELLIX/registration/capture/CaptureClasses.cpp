#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"
#include "KORVANE_PELLIX/registration/capture/MeetingRoomVC.h"
#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"

// The camera and conference views are made in code: no platform class to register here.
void registerCaptureClasses() {
  auto& r = UIClassRegistry::shared();
  registerLinkWebPage<TermsWeb>(r);
  r.registerClass<VEXAFaceMatchController, UIViewController>()
      .outlet("viewMain", &VEXAFaceMatchController::viewMain)
      .outlet("navItem", &VEXAFaceMatchController::navItem)
      .outlet("ResultAlertView", &VEXAFaceMatchController::ResultAlertView)
      .outlet("progressView", &VEXAFaceMatchController::progressView)
      .action("backAction:", &VEXAFaceMatchController::backAction);
  r.registerClass<MeetingController, UIViewController>()
      .outlet("navBar", &MeetingController::navBar)
      .outlet("navItem", &MeetingController::navItem)
      .outlet("videoButton", &MeetingController::videoButton)
      .outlet("lbl_requestJoin", &MeetingController::lbl_requestJoin)
      .action("openMeetingWithSender:", &MeetingController::openMeetingWithSender)
      .action("back:", &MeetingController::back);
  r.registerClass<MeetingRoomVC, UIViewController>()
      .outlet("navItem", &MeetingRoomVC::navItem)
      .outlet("navBar", &MeetingRoomVC::navBar)
      .outlet("meetingHostView", &MeetingRoomVC::meetingHostView)
      .action("tapBack", &MeetingRoomVC::tapBack);
}
