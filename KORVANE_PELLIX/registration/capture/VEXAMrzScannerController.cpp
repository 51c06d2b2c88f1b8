/*
 * Scans the machine-readable zone of a document and turns a good read into the next registration
 * step. The framework's scan view runs while the screen is visible and reports to it as its
 * delegate. A failed read ends in an alert that starts the scan again; after a good one the
 * document number is taken from the shared `MrzObject` and looked up through `Navexv2`. Scanner
 * and lookup answers move to the main queue holding only a weak reference, so an answer that comes
 * after the screen has gone does nothing.
 */
#include "KORVANE_PELLIX/registration/capture/VEXAMrzScannerController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

namespace {
// The constant, in points, that `revealHelper` gives the hint row's constraint.
constexpr CGFloat kHelperPlace = 180;
}

std::shared_ptr<UIViewController> chipRoadStepAfterLookup(bool exists) {
  if (exists) return UIViewController::make<NFCStep1ViewController>();
  return UIViewController::make<PhoneOTPController>();
}

void VEXAMrzScannerController::loadView() { loadInterfaceFile(*this, "VEXAMrzScannerController"); }

void VEXAMrzScannerController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The screen owns the scan view, so the view gets the screen only as a weak pointer; a strong
  // one would let each keep the other alive.
  mrzView->setDelegate(std::weak_ptr<VERIKOScanMRZViewDelegate>(weakSelf(this)));
  if (auto item = navItem.lock()) item->setTitle(Navexv2::shared()->navigationTitle());
  if (auto hint = lbl_helper_mrz.lock()) {
    hint->setTextColor(UIColor::white());
    hint->setFont(appFont(AppFontKind::medium, 12));
    hint->setTextAlignment(NSTextAlignment::right);
    hint->setText(localizedText("text.register.chip.mrz.notifi"));
  }
  if (auto link = btn_clickhere.lock())
    link->setAttributedTitle(NSAttributedString(localizedText("text.register.chip.mrz.click"),
                                                {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 12)},
                                                 {NSAttributedStringKeys::foregroundColor, enableTextColor()}}),
                             UIControlStateNormal);
  // The camera's picture may be as light as the white hint: the row sits on a dark band.
  if (auto row = stack_helper.lock()) {
    row->setBackgroundColor(UIColor(0, 0, 0, 0.6));
    row->layer()->setCornerRadius(6);
  }
  layoutScanView();
  // The delay counts from loading, not from appearing. The weak pointer lets a screen closed
  // within those two seconds go, and the block then does nothing.
  DispatchQueue::main().asyncAfter(helperDelay, [weak = weakSelf(this)] {
    if (auto screen = weak.lock()) screen->revealHelper();
  });
}

void VEXAMrzScannerController::layoutScanView() {
  auto host = cameraView.lock();
  if (!host) return;
  // Autoresizing has to be off, or its implied constraints would compete with the four below. The
  // view must also be inside the host before they are activated, since they need a common
  // ancestor.
  mrzView->setTranslatesAutoresizingMaskIntoConstraints(false);
  host->addSubview(mrzView);
  NSLayoutConstraint::activate({mrzView->leadingAnchor().constraintEqualTo(host->leadingAnchor()),
                                mrzView->trailingAnchor().constraintEqualTo(host->trailingAnchor()),
                                mrzView->topAnchor().constraintEqualTo(host->topAnchor()),
                                mrzView->bottomAnchor().constraintEqualTo(host->bottomAnchor())});
}

void VEXAMrzScannerController::revealHelper() {
  UIView::animate(1.0, 0, UIViewAnimationOptionCurveEaseOut, [weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    if (auto place = screen->y_helperStack.lock()) place->setConstant(kHelperPlace);
    // Changing the constant only asks for a later layout; laying out inside the animation block is
    // what makes the row slide instead of jump.
    screen->view()->layoutIfNeeded();
  });
}

void VEXAMrzScannerController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  mrzView->startScanning();
}

void VEXAMrzScannerController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  mrzView->stopScanning();
}

void VEXAMrzScannerController::backAction(UIBarButtonItem&) { dismiss(/*animated=*/false); }

void VEXAMrzScannerController::openInputAction(UIButton&) {
  presentOverFullScreen(*this, UIViewController::make<VEXAInputMRZInfoController>());
}

void VEXAMrzScannerController::verikoMrzScannerViewDidFinnish(VERIKOScanMRZView&, const VERIKOResult<bool>& result) {
  if (!result.isSuccess()) {
    // The error is copied into the block because `result` is only a reference and may be gone by
    // the time the main queue runs it.
    DispatchQueue::main().async([weak = weakSelf(this), error = result.error()] {
      if (auto screen = weak.lock()) screen->showScanError(error);
    });
    return;
  }
  auto navex = Navexv2::shared();
  auto mrz = MrzObject::shared();
  // A successful result carries no number itself: it is read from the shared object, and the
  // document kind chosen earlier decides which field counts.
  auto number = navex->isPassport() ? mrz->passport_no() : mrz->card_no();
  if (!number) return;
  navex->getIdentity(*number, Completion<std::optional<bool>>("VEXAMrzScannerController.getIdentity",
                                                              [weak = weakSelf(this)](std::optional<bool> exists) {
                                                                // No answer differs from `false`: `false` goes on to
                                                                // the phone step, while an empty answer stops here
                                                                // and leaves the scanner up.
                                                                if (!exists) return;
                                                                DispatchQueue::main().async([weak, found = *exists] {
                                                                  if (auto screen = weak.lock())
                                                                    screen->continueAfterLookup(found);
                                                                });
                                                              }));
}

void VEXAMrzScannerController::showScanError(VERIKOError error) {
  const auto text = scanErrorText(error);
  log(text, LogLevel::error);
  showMessageAlert(*this, "", text, [weak = weakSelf(this)](UIAlertAction&) {
    auto screen = weak.lock();
    if (!screen) return;
    // Stopping first puts the scan view in the state it has after leaving the screen, so the start
    // works as it does in `viewDidAppear`.
    screen->mrzView->stopScanning();
    screen->mrzView->startScanning();
  });
}

void VEXAMrzScannerController::continueAfterLookup(bool exists) {
  // The count of 2 stands for the scanner and the guide beneath it. The next screen is made before
  // the unwinding starts, so nothing has to be asked of this one afterwards.
  unwindThenPresent(std::static_pointer_cast<UIViewController>(selfController()), 2, chipRoadStepAfterLookup(exists));
}
