#pragma once

#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/uikit/UIView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class AVCaptureSession;
class AVCaptureVideoPreviewLayer;
class DispatchQueue;
class UIImage;
class VERIKOScanDocumentView;

class VERIKOScanDocumentViewDelegate {
 public:
  virtual ~VERIKOScanDocumentViewDelegate() = default;
  virtual void didHandleCaptureAsUIImage(VERIKOScanDocumentView&, std::shared_ptr<UIImage>) {}
  virtual void didHandleCaptureImageBase64(VERIKOScanDocumentView&, const std::string&) {}
  virtual void didHandleError(VERIKOScanDocumentView&, VERIKOError) {}
};

/// What one capture hands over: the picture as an image and then as Base64 (as the framework
/// does), or as Base64 only.
enum class DocumentCaptureAnswer { imageThenBase64, base64Only };

/// The framework's document camera: shows the camera and, on `capture()`, hands the latest picture
/// to its delegate as an image and as a Base64 JPEG (both on main, in one turn of the main queue),
/// or an error when there is none (not scanning, or no picture yet).
class VERIKOScanDocumentView : public UIView, public AVCaptureVideoDataOutputSampleBufferDelegate {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  void layoutSubviews() override;

  std::shared_ptr<VERIKOScanDocumentViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VERIKOScanDocumentViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void startScanning();
  void stopScanning();
  void capture();
  /// How the next capture answers (a test's choice); each capture takes one, then the usual.
  void setNextCaptureAnswer(DocumentCaptureAnswer answer) { nextAnswer_ = answer; }
  /// A picture has come since scanning started: a capture now answers with it.
  bool hasPicture() const;

  void captureOutput(AVCaptureVideoDataOutput& output, const CameraFrame& frame,
                     AVCaptureConnection& connection) override;

 private:
  std::weak_ptr<VERIKOScanDocumentViewDelegate> delegate_;
  std::shared_ptr<AVCaptureSession> session_;
  std::shared_ptr<AVCaptureVideoDataOutput> output_;
  std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer_;
  std::shared_ptr<DispatchQueue> queue_;
  bool scanning_ = false;
  DocumentCaptureAnswer nextAnswer_ = DocumentCaptureAnswer::imageThenBase64;
  mutable std::mutex frameMutex_;  // guards latest_
  std::optional<CameraFrame> latest_;
};
