/*
 * Reads the machine-readable zone from camera frames and ends each scan with at most one final
 * report. A read is accepted once the same lines turn up in two recent frames; until then the
 * delegate is shown what each frame gave. A scan can also end with an error, when check digits
 * keep failing or the document is of the wrong type. Reads are compared under `scanMutex_`, while
 * the `scanning_` flag decides who may report.
 */
#include "platform/vendor/veriko/VERIKOScanMRZView.h"

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/vendor/veriko/DocumentReader.h"
#include "platform/vendor/veriko/VERIKOScanDocumentView.h"
#include "platform/vendor/veriko/VERIKOScanFaceView.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

#include <algorithm>

void VERIKOScanMRZView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  session_ = AVCaptureSession::make();
  if (auto input = AVCaptureDeviceInput::make(AVCaptureDevice::defaultDevice(AVMediaTypeVideo), nullptr))
    if (session_->canAddInput(input)) session_->addInput(input);
  output_ = AVCaptureVideoDataOutput::make();
  if (session_->canAddOutput(output_)) session_->addOutput(output_);
  scanQueue_ = DispatchQueue::make("com.veriko.mrz.scan");
  previewLayer_ = AVCaptureVideoPreviewLayer::make(session_);
  previewLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
  previewLayer_->setFrame(bounds());
  layer()->addSublayer(previewLayer_);
}

void VERIKOScanMRZView::layoutSubviews() {
  UIView::layoutSubviews();
  if (previewLayer_) previewLayer_->setFrame(bounds());
}

void VERIKOScanMRZView::startScanning() {
  if (scanning_->exchange(true)) return;
  {
    std::lock_guard lock(scanMutex_);
    recentReads_.clear();
    // Patience is counted from the start of the scan. With the time of an earlier scan left here,
    // the first failed check digit could end the new one at once.
    lastRead_ = Environment::current().clock().uptime();
    checkFailedSinceRead_ = false;
  }
  output_->setSampleBufferDelegate(std::dynamic_pointer_cast<VERIKOScanMRZView>(shared_from_this()), scanQueue_.get());
  // Starting the camera blocks until it runs: not on main.
  auto session = session_;
  DispatchQueue::global(DispatchQoS::userInitiated).async([session] { session->startRunning(); });
}

void VERIKOScanMRZView::stopScanning() {
  scanning_->store(false);
  session_->stopRunning();
}

void VERIKOScanMRZView::captureOutput(AVCaptureVideoDataOutput&, const CameraFrame& frame, AVCaptureConnection&) {
  if (!scanning_->load()) return;
  // Done before taking the lock, as recognition is the slow part.
  auto read = readMRZ(GreyImage{frame.width, frame.height, frame.luminance});
  if (!scanning_->load()) return;  // stopped while reading
  auto delegate = delegate_.lock();
  TimeInterval now = Environment::current().clock().uptime();
  bool confirmed = false, checkDigitsFailed = false;
  {
    std::lock_guard lock(scanMutex_);
    if (read.record) {
      lastRead_ = now;
      checkFailedSinceRead_ = false;
      const auto& lines = read.record->lines;
      // Looked up before being added, or a read would confirm itself. With reads A, B, A the third
      // confirms A; with A, B, C, D, E, A it does not, since only the last four are kept. The
      // lines must match in full.
      confirmed = std::find(recentReads_.begin(), recentReads_.end(), lines) != recentReads_.end();
      // A few pictures back are enough to pair a steady document's reads.
      recentReads_.push_back(lines);
      if (recentReads_.size() > 4) recentReads_.erase(recentReads_.begin());
    } else {
      // Once set, the flag stays through frames that fail for other reasons, and only a good read
      // clears it.
      checkFailedSinceRead_ = checkFailedSinceRead_ || read.error == VERIKOError::MRZ_CHECK_DIGIT_INVALID;
      // Time alone does not end the scan: a camera that has seen no failed check digit goes on
      // looking.
      checkDigitsFailed = checkFailedSinceRead_ && now - lastRead_ >= checkDigitPatience;
    }
  }
  if (!confirmed && !checkDigitsFailed) {
    std::string seen;
    for (auto& line : read.lines) seen += (seen.empty() ? "" : "\n") + line;
    // Called on the scan queue, like the reports below, so a delegate has to move its interface
    // work to main. The text is empty when the frame gave no lines.
    if (delegate) delegate->verikoMrzScannerViewDidHandleScanImage(*this, seen);
    return;
  }
  // Two pictures may finish at once only if the scan is still on: one report per scan.
  if (!scanning_->exchange(false)) return;
  session_->stopRunning();
  if (checkDigitsFailed) {
    if (delegate)
      delegate->verikoMrzScannerViewDidFinnish(*this,
                                               VERIKOResult<bool>::failure(VERIKOError::MRZ_CHECK_DIGIT_INVALID));
    return;
  }
  // The record is present here: without failed check digits only a confirmed read gets this far.
  // TD3 is the passport format and any other counts as a card, so a mismatch is refused in both
  // directions.
  bool passport = read.record->format == MRZFormat::TD3;
  if (passport != ICAOConfiguration::shared()->isPassport()) {
    if (delegate)
      delegate->verikoMrzScannerViewDidFinnish(*this, VERIKOResult<bool>::failure(VERIKOError::INVALID_DOCUMENT_TYPE));
    return;
  }
  // Stored before the report, so the delegate can already use the record when it hears of the
  // success.
  MrzObject::shared()->setRecord(*read.record);
  if (delegate) delegate->verikoMrzScannerViewDidFinnish(*this, VERIKOResult<bool>::success(true));
}

void registerVerikoClasses() {
  auto& registry = UIClassRegistry::shared();
  registry.registerClass<VERIKOScanMRZView, UIView>();
  registry.registerClass<VERIKOScanFaceView, UIView>();
  registry.registerClass<VERIKOScanDocumentView, UIView>();
}
