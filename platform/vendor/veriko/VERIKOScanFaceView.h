#pragma once

#include "platform/foundation/Date.h"
#include "platform/uikit/UIView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VERIKOScanFaceView;

/// What the face camera tells its host, always on main.
class VERIKOScanFaceViewDelegate {
 public:
  virtual ~VERIKOScanFaceViewDelegate() = default;
  virtual void getFaceFrameTimeOut(VERIKOScanFaceView&, int /*seconds*/) {}
  virtual void didCenterFace(VERIKOScanFaceView&, bool) {}
  virtual void didMoveFaceCloser(VERIKOScanFaceView&, bool) {}
  virtual void didHoldFaceSteady(VERIKOScanFaceView&, bool) {}
  virtual void didHadMoreOneFace(VERIKOScanFaceView&, bool) {}
  virtual void didBlinkEye(VERIKOScanFaceView&, bool) {}
  virtual void didCenterNose(VERIKOScanFaceView&, bool) {}
  virtual void didHandleDetectionType(VERIKOScanFaceView&, const std::string&) {}
  virtual void didHandleLivenessFailure(VERIKOScanFaceView&, VERIKOError) {}
  virtual void didHandleLivenessOk(VERIKOScanFaceView&, const FaceResult&) {}
  virtual void didHandleScanFaceForResult(VERIKOScanFaceView&, const FaceResult&) {}
  virtual void didFinish(VERIKOScanFaceView&, bool) {}
  virtual void didHandleError(VERIKOScanFaceView&, VERIKOError) {}
};

/// One thing the person does in front of the camera, at `at` seconds after the session starts.
struct FaceEvent {
  enum class Kind {
    faceFrameTimeOut,
    centerFace,
    moveFaceCloser,
    holdFaceSteady,
    moreThanOneFace,
    blinkEye,
    centerNose,
    detectionType,
    livenessFailure,
    finish,
    error
  };
  FaceEvent(TimeInterval at, Kind kind, bool flag = true, int seconds = 0,
            VERIKOError error = VERIKOError::LIVENESS_FAILED, std::string text = {})
      : at(at), kind(kind), flag(flag), seconds(seconds), error(error), text(std::move(text)) {}
  TimeInterval at;
  Kind kind;
  bool flag;
  int seconds;
  VERIKOError error;
  std::string text;
};

/// The person's face-check script for the next sessions. The person is not the app's process:
/// `shared()` is kept across `Environment::restartProcess()`.
class FaceViewStandIn {
 public:
  static std::shared_ptr<FaceViewStandIn> shared();
  /// Default: the time-out is told, the face is centred, held steady and the check finishes.
  void setEvents(std::vector<FaceEvent> events) { events_ = std::move(events); }
  const std::vector<FaceEvent>& events() const { return events_; }
  /// How long `getChallenge` takes on the clock.
  TimeInterval challengeDelay = 0;

 private:
  std::vector<FaceEvent> events_ = {
      FaceEvent(0.1, FaceEvent::Kind::faceFrameTimeOut, true, 10), FaceEvent(0.5, FaceEvent::Kind::centerFace),
      FaceEvent(1.0, FaceEvent::Kind::holdFaceSteady), FaceEvent(2.0, FaceEvent::Kind::finish)};
};

/// The framework's face camera view. The person's part follows `FaceViewStandIn`'s script on the
/// clock; the check itself (liveness and match against the document) is the framework's service,
/// asked by `finalizeChallenge`. Main thread only.
class VERIKOScanFaceView : public UIView {
 public:
  using UIView::UIView;

  std::shared_ptr<VERIKOScanFaceViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VERIKOScanFaceViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::optional<FaceMethod> methodType;
  std::optional<SubjectCreate> subjectObj;
  std::string card_no;
  std::string original_frame;  // Base64 portrait to match against (KYC_NON_CHIP)

  /// Prepares a challenge; `finished` runs on main.
  void getChallenge(std::function<void()> finished);
  void startSession();
  /// Stops the camera; scripted events not yet come are dropped.
  void stopSession();
  bool isSessionRunning() const { return running_; }
  /// Sends the check: its result goes to the delegate (didHandleLivenessOk for LIVENESS and
  /// KYC_NON_CHIP, didHandleScanFaceForResult for KYC and VERIFY, or didHandleError), then
  /// `onComplete` gets whether it passed. On main.
  void finalizeChallenge(std::function<void(bool)> onComplete);
  /// The host's layout is final: the camera takes its geometry.
  void finalizeCordinate();
  int cordinateFinalizations() const { return finalizations_; }

 private:
  void fire(const FaceEvent& event);
  std::weak_ptr<VERIKOScanFaceViewDelegate> delegate_;
  bool running_ = false;
  uint64_t session_ = 0;
  int finalizations_ = 0;
};
