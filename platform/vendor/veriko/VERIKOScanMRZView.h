#pragma once

#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/uikit/UIView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <atomic>
#include <memory>
#include <string>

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
/// A read zone of the kind `ICAOConfiguration::isPassport` expects fills `MrzObject::shared()`
/// and ends the scan with success; a zone of the other kind ends it with INVALID_DOCUMENT_TYPE, a
/// zone with a wrong check digit with MRZ_CHECK_DIGIT_INVALID. Pictures without a zone go on.
class VERIKOScanMRZView : public UIView, public AVCaptureVideoDataOutputSampleBufferDelegate {
 public:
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
};

/// Makes the framework's views ("VERIKOScanMRZView", "VERIKOScanFaceView", "VERIKOScanDocumentView")
/// known to interface files in the current Environment.
void registerVerikoClasses();
