/*
 * Takes one face check from the screen's appearance to its dismissal. Appearing asks for a
 * challenge and then starts the session; when the session reports its finish, the check is sent. A
 * success is kept in `result_` and closes the screen from the block given to finalizeChallenge,
 * while an error closes it at once. `closing_` lets only the first of these through.
 */
#include "platform/vendor/veriko/VERIKOFaceAuthViewController.h"

#include "platform/uikit/UILabel.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

void VERIKOFaceAuthViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setTitle(ICAOConfiguration::shared()->tittleScanFaceViewController());
  faceView_ = UIView::make<VERIKOScanFaceView>(view()->bounds());
  faceView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  faceView_->methodType = FaceMethod::VERIFY;
  faceView_->subjectObj = subject;
  faceView_->card_no = documentNumber;
  faceView_->setDelegate(std::dynamic_pointer_cast<VERIKOFaceAuthViewController>(shared_from_this()));
  view()->addSubview(faceView_);
  auto heading = UIView::make<UILabel>(CGRect{16, 60, 288, 30});
  heading->setText(title());
  view()->addSubview(heading);
}

void VERIKOFaceAuthViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  std::weak_ptr<VERIKOFaceAuthViewController> weak =
      std::dynamic_pointer_cast<VERIKOFaceAuthViewController>(shared_from_this());
  faceView_->finalizeCordinate();
  faceView_->getChallenge([weak] {
    if (auto self = weak.lock()) self->faceView_->startSession();
  });
}

void VERIKOFaceAuthViewController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  faceView_->stopSession();
}

void VERIKOFaceAuthViewController::didFinish(VERIKOScanFaceView&, bool finished) {
  if (!finished || closing_) return;
  // Drops the script's remaining events, so a late error or second finish cannot interfere while
  // the check is under way.
  faceView_->stopSession();
  std::weak_ptr<VERIKOFaceAuthViewController> weak =
      std::dynamic_pointer_cast<VERIKOFaceAuthViewController>(shared_from_this());
  faceView_->finalizeChallenge([weak](bool passed) {
    auto self = weak.lock();
    // The view tells its delegate before it runs this block, so on success `result_` is already
    // set.
    if (!self || !passed || !self->result_) return;  // a failure came through didHandleError
    self->close(VERIKOResult<FaceResult>::success(*self->result_));
  });
}

void VERIKOFaceAuthViewController::close(VERIKOResult<FaceResult> result) {
  if (closing_) return;
  closing_ = true;
  faceView_->stopSession();
  // Moved out so that the controller no longer holds the caller's block, or whatever it captured,
  // once the screen is closing.
  auto done = std::move(completion);
  completion = nullptr;
  dismiss(/*animated=*/false, [done, result] {
    if (done) done(result);
  });
}
