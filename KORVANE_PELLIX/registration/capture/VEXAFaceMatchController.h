#pragma once

#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VERIKOScanFaceView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ResultAlertView;
class UIBarButtonItem;
class UIImage;
class UILabelPadding_Center;
class UINavigationItem;
class UIProgressView;

/// The one live face check of the application, around the framework's face camera: hints while
/// the person finds the frame, a countdown while the face is held there, a result banner, then
/// the outcome handed to whoever presented it. Made with its plain initialiser; the presenter
/// sets `subjectCreate`, `methodType` (and `jwt` or `isGenerateToken`) and presents it over full
/// screen with cross-dissolve, unanimated.
///
/// After a success it closes itself, then: `KYC` writes the token into the chip road's session
/// that `Navexv2::isExistCard` picks (and stays while that is unknown); `KYC_NON_CHIP` hands the
/// face picture to `RegistrationHelper`; `VERIFY` continues the presenter by its class (the
/// approval screen, the settings, the face lock screens, and over any other screen closes that
/// one and continues the lock screen under it); `LIVENESS` stays. A failure closes it with
/// nothing handed back; so does leaving it by any way. Main thread.
class VEXAFaceMatchController : public UIViewController, public VERIKOScanFaceViewDelegate {
 public:
  using UIViewController::UIViewController;

  void init() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  /// Stops the camera and the countdown, silently: nothing is shown or handed back afterwards.
  void viewDidDisappear(bool animated) override;

  std::weak_ptr<UIView> viewMain;
  std::weak_ptr<UINavigationItem> navItem;
  std::shared_ptr<VERIKOScanFaceView> cameraView;
  std::shared_ptr<UILabelPadding_Center> resultLabel;
  std::weak_ptr<::ResultAlertView> ResultAlertView;
  std::weak_ptr<UIProgressView> progressView;
  /// The framework's face-frame time-out, in seconds; 0 until it tells one.
  float counterInterval = 0;
  ScopedTimer progressBarTimer;
  bool isRunning = false;
  std::optional<SubjectCreate> subjectCreate;
  std::shared_ptr<UIImage> resultImage;
  std::optional<FaceMethod> methodType;
  /// The identity token: a presenter may preset it, a result replaces it.
  std::string jwt;
  /// For `VERIFY`: the lock screen to continue renews the session (`IdentityToken`) or signs an
  /// operation off (`IdentityNonToken`).
  bool isGenerateToken = false;

  /// Closes at once, unanimated, handing nothing back.
  void backAction(UIBarButtonItem& sender);

  /// The bar fills from right to left, one step a second; a second call while it runs changes
  /// nothing.
  void startCountdown();
  void updateProgressView();
  /// Stops the countdown; unless `silent`, the time-out result, then the screen closes.
  void stopCountdown(bool silent);
  /// The person is done: the camera stops and the framework decides, under the spinner.
  void finishScan();
  /// The banner for `error` (`SCAN_SUCCESS` for a success), hidden a second later; a second after
  /// that `completion` gets whether it was a success. Nothing once the screen has gone.
  void showResult(VERIKOError error, std::function<void(bool)> completion);

  // The face camera's notifications, on main.
  void getFaceFrameTimeOut(VERIKOScanFaceView& view, int seconds) override;
  void didCenterFace(VERIKOScanFaceView& view, bool centered) override;
  void didMoveFaceCloser(VERIKOScanFaceView& view, bool closer) override;
  void didHoldFaceSteady(VERIKOScanFaceView& view, bool steady) override;
  void didHadMoreOneFace(VERIKOScanFaceView& view, bool more) override;
  void didHandleLivenessOk(VERIKOScanFaceView& view, const FaceResult& result) override;
  void didHandleScanFaceForResult(VERIKOScanFaceView& view, const FaceResult& result) override;
  void didFinish(VERIKOScanFaceView& view, bool finished) override;
  void didHandleError(VERIKOScanFaceView& view, VERIKOError error) override;

 private:
  void showHint(const std::string& key);
  void startHintBlink();
  void configureCamera();
  void styleProgressView();
  /// The outputs of a success, by method.
  void handOver();
  void routeVerify();
  void close(std::function<void()> then = {});
  bool gone_ = false;  // left the screen: nothing more is shown or handed back
};

/// The text of a failed face check: the network, liveness, matching and time-out texts, the
/// invalid-document text, and the general failure text for any other case.
std::string faceResultText(VERIKOError error);
/// The same, except that any other case gives the text whose key is the case's own name (the
/// scanners' errors).
std::string scanErrorText(VERIKOError error);
