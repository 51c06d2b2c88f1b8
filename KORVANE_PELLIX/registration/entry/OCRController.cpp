/*
 * Runs one document capture and turns its outcome into a dismissal, followed where there is a
 * result by a delegate call. Loading connects the scan view to this object, the first complete
 * layout pass places it under the shutter, and appearing starts the scan. The three didHandle
 * methods and back all end in closeOnce. Its closing_ flag is not lowered again, so the first
 * outcome wins and an instance serves one presentation.
 */
#include "KORVANE_PELLIX/registration/entry/OCRController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

void OCRController::loadView() { loadInterfaceFile(*this, "OCRController"); }

void OCRController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::string title = RegistrationHelper::shared()->navigationTitle();
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, title);
  if (auto item = navItem.lock()) item->setTitle(title);
  // shared_from_this needs a shared_ptr that already owns this controller, so the view must not be
  // loaded during construction.
  scanView->setDelegate(std::static_pointer_cast<OCRController>(shared_from_this()));
  // A camera's shutter: a white disc in a grey ring.
  if (auto button = captureButton.lock()) {
    // 30 is half the 60-point side set in viewDidLayoutSubviews; change both together or the
    // button stops being a circle.
    button->layer()->setCornerRadius(30);
    button->layer()->setBorderWidth(5);
    button->layer()->setBorderColor(CGColor{0.6, 0.6, 0.6, 1});
  }
}

// Added and constrained once: activating the same constraints on every pass piles them up.
void OCRController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (laidOut_) return;
  auto button = captureButton.lock();
  auto bar = nav.lock();
  // The flag is still down here, so a pass that finds an outlet missing leaves the work to a later
  // one.
  if (!button || !bar) return;
  laidOut_ = true;
  auto root = view();
  // Both views join the root before the constraints are activated, since UIKit raises an exception
  // for constraints between views without a common ancestor.
  root->addSubview(scanView);
  root->addSubview(button);
  root->bringSubviewToFront(button);
  scanView->setTranslatesAutoresizingMaskIntoConstraints(false);
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({scanView->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                scanView->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
                                scanView->topAnchor().constraintEqualTo(bar->bottomAnchor()),
                                scanView->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                                button->heightAnchor().constraintEqualToConstant(60),
                                button->widthAnchor().constraintEqualToConstant(60),
                                button->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -40),
                                button->centerXAnchor().constraintEqualTo(root->centerXAnchor())});
}

void OCRController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  scanView->startScanning();
}

void OCRController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  scanView->stopScanning();
}

void OCRController::captureButtonTapped(UIButton&) { captureImage(); }

void OCRController::captureImage() { scanView->capture(); }

// The empty callback means the delegate hears nothing of a cancel.
void OCRController::back(UIBarButtonItem&) { closeOnce(/*animated=*/true, {}); }

void OCRController::closeOnce(bool animated, std::function<void()> then) {
  if (closing_) return;
  // Raised before dismiss, so an answer arriving during the closing animation is dropped together
  // with its callback.
  closing_ = true;
  dismiss(animated, std::move(then));
}

void OCRController::didHandleCaptureAsUIImage(VERIKOScanDocumentView&, std::shared_ptr<UIImage> image) {
  // Delegate and image are copied into the callback, so it does not depend on this controller
  // still existing when it runs.
  closeOnce(/*animated=*/true, [receiver = delegate, image] {
    if (receiver) receiver->didCapture(image);
  });
}

void OCRController::didHandleCaptureImageBase64(VERIKOScanDocumentView&, const std::string&) {
  closeOnce(/*animated=*/true, {});
}

void OCRController::didHandleError(VERIKOScanDocumentView&, VERIKOError error) {
  closeOnce(/*animated=*/false, [receiver = delegate, error] {
    if (receiver) receiver->didFail(error);
  });
}
