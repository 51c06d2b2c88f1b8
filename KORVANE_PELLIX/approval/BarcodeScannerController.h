#pragma once

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureMetadataOutput.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AVCaptureSession;
class QrInfo;
class AVCaptureVideoPreviewLayer;
class SquareView;
class UIAlertController;
class UINavigationBar;
class UINavigationItem;
class UIView;

/// The scanner's set-up and scan errors, written to the console only.
enum class ScanError { input, output, empty };
/// "text.activated.home.qrscanner.error.input", "….output" or "….empty".
const char* localizationKey(ScanError error);

/// The camera-permission alert of the scanner and of the home screen's scan button: dark, the
/// bundle's name and the title text, the message, then "cancel" and "open settings", each
/// action's work queued on main after the alert has gone.
std::shared_ptr<UIAlertController> makeCameraPermissionAlert(std::function<void()> cancel,
                                                             std::function<void()> openSettings);

/// The full-screen camera screen on which the owner scans a relying party's QR code, laid out
/// from its interface file. Made with its plain initialiser and presented over full screen.
///
/// A code counts when it lies wholly inside the scan frame; the 16th sighting since the screen
/// last appeared takes it, stops the camera and sends its text. One code is taken per scan:
/// later sightings, in the same delivery or after it, are ignored until the screen appears
/// again. Main thread throughout, except the start of the capture session on a background queue.
class BarcodeScannerController : public UIViewController, public AVCaptureMetadataOutputObjectsDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UIView> UIMainView;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIView> UICameraView;

  AVCaptureDevicePosition devicePosition = AVCaptureDevicePosition::back;
  /// Sightings inside the frame since the screen last appeared.
  long delCnt = 0;
  std::shared_ptr<SquareView> squareView;
  CGFloat paddingScanView = 15;
  /// The text of the last code taken.
  std::optional<std::string> qrUUIDCode;

  // Made on first use and kept, also when none results.
  std::shared_ptr<AVCaptureMetadataOutput> dataOutput();
  std::shared_ptr<AVCaptureSession> captureSession();
  std::shared_ptr<AVCaptureDevice> defaultDevice();
  std::shared_ptr<AVCaptureDevice> frontDevice();
  std::shared_ptr<AVCaptureDeviceInput> defaultCaptureInput();
  std::shared_ptr<AVCaptureDeviceInput> frontCaptureInput();
  std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }

  /// The close control: an unanimated dismissal.
  void tapClose();
  /// The torch of the default camera on or off; nothing with the front camera selected, and only
  /// a console line when the camera cannot be locked.
  void toggleTorch();

  /// Sends the stored code again (after a re-authentication under "qrScan"); nothing without one.
  void sendScannedCode();
  /// Asks the service about `code`; on its answer 0 the request screen replaces this one.
  void sendCode(const std::string& code);
  /// Closes the scanner, then shows `info` on the QR request screen from the screen that had
  /// presented it; nothing is shown when there was none.
  void presentRequestInfo(QrInfo info, const std::string& code);

  void metadataOutput(AVCaptureMetadataOutput& output, const std::vector<std::shared_ptr<AVMetadataObject>>& objects,
                      AVCaptureConnection& connection) override;

  virtual void startScanning();
  virtual void prepareCamera(UIView& view);
  virtual void showCameraPermissionAlert();
  /// The system settings; when they do not open, the push from the bottom and the close.
  virtual void openAppSettings();
  virtual void addScanFrame(UIView& view);
  /// The session's first input when it is a device input.
  virtual std::shared_ptr<AVCaptureDeviceInput> currentDeviceInput();

  /// 300 × 300 on a phone, a square of half the screen's width otherwise.
  CGSize scanFrameSize() const;

 private:
  void checkCameraAuthorization(UIView& view);
  void requestCameraAccess(UIView& view);
  void setupScanner(UIView& view);
  void configureSession();
  void addScanOverlay(UIView& view, CGRect frame);
  void printScanError(ScanError error);
  void close();
  void closeAfterFailedSettings();

  template <class T>
  struct Lazy {
    bool made = false;
    std::shared_ptr<T> value;
  };
  Lazy<AVCaptureMetadataOutput> dataOutput_;
  Lazy<AVCaptureSession> captureSession_;
  Lazy<AVCaptureDevice> defaultDevice_;
  Lazy<AVCaptureDevice> frontDevice_;
  Lazy<AVCaptureDeviceInput> defaultCaptureInput_;
  Lazy<AVCaptureDeviceInput> frontCaptureInput_;
  Lazy<AVCaptureVideoPreviewLayer> previewLayer_;
  bool scannerSetUp_ = false;
  /// A code was taken since the screen last appeared: further sightings are ignored and the camera
  /// is not started again.
  bool codeTaken_ = false;
  /// The camera prompt is up.
  bool awaitingAccess_ = false;
};
