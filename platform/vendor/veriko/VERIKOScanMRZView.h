#pragma once

#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/foundation/Date.h"
#include "platform/uikit/UIView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AVCaptureSession;
class AVCaptureVideoPreviewLayer;
class DispatchQueue;
class VERIKOScanMRZView;

class VERIKOScanMRZViewDelegate {
 public:
  virtual ~VERIKOScanMRZViewDelegate() = default;
  /// One scan's end: success (the zone is in `MrzObject::shared()`) or an error. On the
  /// framework's scan queue.
  virtual void verikoMrzScannerViewDidFinnish(VERIKOScanMRZView& view, const VERIKOResult<bool>& result) = 0;
  /// The text the recogniser saw in a picture that held no readable zone yet.
  virtual void verikoMrzScannerViewDidHandleScanImage(VERIKOScanMRZView&, const std::string&) {}
};

/// The framework's camera view that reads the machine-readable zone: each camera picture is
/// read with `readMRZ` on the framework's scan queue (pictures arriving meanwhile are dropped).
/// One picture is never enough: a zone counts as read once two pictures read it alike. A read
/// zone of the kind `ICAOConfiguration::isPassport` expects then fills `MrzObject::shared()` and
/// ends the scan with success; a zone of the other kind ends it with INVALID_DOCUMENT_TYPE.
/// Pictures without a zone, or whose check digits fail, go on: a moving hand blurs many. Only
/// when check digits have failed and no picture has read for `checkDigitPatience` seconds does
/// the scan end with MRZ_CHECK_DIGIT_INVALID. Every picture that does not end the scan is handed
/// to `verikoMrzScannerViewDidHandleScanImage`.
class VERIKOScanMRZView : public UIView, public AVCaptureVideoDataOutputSampleBufferDelegate {
 public:
  static constexpr TimeInterval checkDigitPatience = 10;

  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  void layoutSubviews() override;

  std::shared_ptr<VERIKOScanMRZViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VERIKOScanMRZViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void startScanning();
  void stopScanning();
  bool isScanning() const { return scanning_->load(); }
  const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }

  void captureOutput(AVCaptureVideoDataOutput& output, const CameraFrame& frame,
                     AVCaptureConnection& connection) override;

 private:
  std::weak_ptr<VERIKOScanMRZViewDelegate> delegate_;
  std::shared_ptr<AVCaptureSession> session_;
  std::shared_ptr<AVCaptureVideoDataOutput> output_;
  std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer_;
  std::shared_ptr<DispatchQueue> scanQueue_;
  std::shared_ptr<std::atomic<bool>> scanning_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex scanMutex_;  // guards the scan's progress below
  std::vector<std::vector<std::string>> recentReads_;
  TimeInterval lastRead_ = 0;  // uptime of the scan's start or its last read picture
  bool checkFailedSinceRead_ = false;
};

/// Makes the framework's views ("VERIKOScanMRZView", "VERIKOScanFaceView", "VERIKOScanDocumentView")
/// known to interface files in the current Environment.
void registerVerikoClasses();
