/*
 * Shows the camera and answers a capture with the newest frame, encoded as JPEG. Frames arrive on
 * the view's own queue and each replaces `latest_`; `capture` copies it out under the same lock
 * and reports to the delegate on main. Stopping discards the frame, so a capture made after that
 * reports an error.
 */
#include "platform/vendor/veriko/VERIKOScanDocumentView.h"

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIImage.h"
#include "platform/vendor/veriko/DocumentReader.h"

#include <utility>

void VERIKOScanDocumentView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  session_ = AVCaptureSession::make();
  if (auto input = AVCaptureDeviceInput::make(AVCaptureDevice::defaultDevice(AVMediaTypeVideo), nullptr))
    if (session_->canAddInput(input)) session_->addInput(input);
  output_ = AVCaptureVideoDataOutput::make();
  if (session_->canAddOutput(output_)) session_->addOutput(output_);
  queue_ = DispatchQueue::make("com.veriko.document.camera");
  previewLayer_ = AVCaptureVideoPreviewLayer::make(session_);
  previewLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
  previewLayer_->setFrame(bounds());
  layer()->addSublayer(previewLayer_);
}

void VERIKOScanDocumentView::layoutSubviews() {
  UIView::layoutSubviews();
  // A sublayer does not follow its view's size by itself, so the preview is fitted again at each
  // layout.
  if (previewLayer_) previewLayer_->setFrame(bounds());
}

void VERIKOScanDocumentView::startScanning() {
  if (scanning_) return;
  scanning_ = true;
  output_->setSampleBufferDelegate(std::dynamic_pointer_cast<VERIKOScanDocumentView>(shared_from_this()), queue_.get());
  auto session = session_;
  // startRunning blocks until the camera runs, so it is kept off the calling thread. The block
  // holds the session, not the view.
  DispatchQueue::global(DispatchQoS::userInitiated).async([session] { session->startRunning(); });
}

void VERIKOScanDocumentView::stopScanning() {
  scanning_ = false;
  session_->stopRunning();
  std::lock_guard lock(frameMutex_);
  // Without this, a capture soon after a restart could answer with a picture from the previous
  // scan.
  latest_.reset();
}

void VERIKOScanDocumentView::captureOutput(AVCaptureVideoDataOutput&, const CameraFrame& frame, AVCaptureConnection&) {
  std::lock_guard lock(frameMutex_);
  latest_ = frame;
}

bool VERIKOScanDocumentView::hasPicture() const {
  std::lock_guard lock(frameMutex_);
  return scanning_ && latest_.has_value();
}

void VERIKOScanDocumentView::capture() {
  std::optional<CameraFrame> frame;
  {
    // Only the copy is made under the lock: encoding takes longer and would hold up the incoming
    // frames.
    std::lock_guard lock(frameMutex_);
    frame = latest_;
  }
  std::weak_ptr<VERIKOScanDocumentView> weak = std::static_pointer_cast<VERIKOScanDocumentView>(shared_from_this());
  std::optional<Data> jpeg;
  if (scanning_ && frame) jpeg = encodeJPEG(GreyImage{frame->width, frame->height, frame->luminance});
  // Takes the choice and puts the usual one back: after base64Only, the following capture gives
  // both forms again. A capture that ends in an error uses up the choice too.
  const auto answer = std::exchange(nextAnswer_, DocumentCaptureAnswer::imageThenBase64);
  DispatchQueue::main().async([weak, jpeg, answer] {
    auto self = weak.lock();
    auto d = self ? self->delegate() : nullptr;
    if (!d) return;
    if (!jpeg) return d->didHandleError(*self, VERIKOError::INVALID_IMAGE);
    if (answer == DocumentCaptureAnswer::imageThenBase64) d->didHandleCaptureAsUIImage(*self, UIImage::fromData(*jpeg));
    d->didHandleCaptureImageBase64(*self, base64EncodedString(*jpeg));
  });
}
