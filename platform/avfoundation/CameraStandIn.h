#pragma once

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVMetadataObject.h"
#include "platform/avfoundation/CameraFrame.h"
#include "platform/foundation/Date.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AVCaptureSession;

/// The device's cameras, the person's answer to the camera prompt and what the camera sees.
/// Tests set it up before a screen asks; calls from any thread. It is the device's, so the
/// cameras and the permission last across `Environment::restartProcess()`; the process's
/// capture sessions and device objects go.
class CameraStandIn {
 public:
  struct Fixture {
    bool hasBackCamera = true;
    bool hasFrontCamera = true;
    bool backHasTorch = true;
    bool lockFails = false;   // lockForConfiguration throws
    bool inputFails = false;  // AVCaptureDeviceInput(device:) throws
  };

  static std::shared_ptr<CameraStandIn> shared();

  /// Takes effect for devices asked for afterwards.
  void setFixture(Fixture fixture);
  /// The camera permission, also a raw value the platform may add later.
  void setAuthorizationStatus(AVAuthorizationStatus status);
  /// The person's answer when asked (default: grant).
  void setAccessAnswer(bool grant);
  /// Every time the app asked for access.
  int accessRequests() const;

  /// One picture reaches every running session: its preview layers show it, its codes are decoded
  /// and delivered.
  void showFrame(const CameraFrame& frame);
  /// Pictures shown one after another on the clock, `interval` seconds apart, the first after one
  /// interval; `repeat` times through the list.
  void playFrames(std::vector<CameraFrame> frames, TimeInterval interval, int repeat = 1);
  /// Objects delivered as they are, without decoding (codes partly outside, faces, empty text).
  void showObjects(std::vector<std::shared_ptr<AVMetadataObject>> objects);

  // Used by the platform layer.
  std::shared_ptr<AVCaptureDevice> device(AVCaptureDevicePosition position);
  AVAuthorizationStatus authorizationStatus() const;
  void requestAccess(std::function<void(bool)> completion);
  void sessionStarted(const std::shared_ptr<AVCaptureSession>& session);
  /// Called by the Environment at a restart.
  void processRestarted();

 private:
  void deliverToSessions(const std::vector<std::shared_ptr<AVMetadataObject>>& objects, std::optional<CGSize> size);

  mutable std::mutex mutex_;  // guards everything below
  Fixture fixture_;
  AVAuthorizationStatus status_ = AVAuthorizationStatus::notDetermined;
  bool grant_ = true;
  int requests_ = 0;
  std::shared_ptr<AVCaptureDevice> back_;
  std::shared_ptr<AVCaptureDevice> front_;
  std::vector<std::weak_ptr<AVCaptureSession>> sessions_;
};
