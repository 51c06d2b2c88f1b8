/*
 * Answers questions about camera permission and choice of camera by asking the shared
 * CameraStandIn, and keeps each camera's torch, lock and picture size behind that camera's mutex.
 * To change the torch, a caller takes the configuration lock, sets the mode and unlocks. A chosen
 * camera is then wrapped in an AVCaptureDeviceInput, the form in which a session accepts it. Calls
 * that can fail return false or null and fill the error if the caller passed one; on success they
 * clear it.
 */
#include "platform/avfoundation/AVCaptureDevice.h"

#include "platform/avfoundation/CameraStandIn.h"

#include <cstdio>

AVAuthorizationStatus AVCaptureDevice::authorizationStatus(const AVMediaType& mediaType) {
  // Only video has a status to look up; any other type, such as audio, counts as authorized at
  // once. requestAccess makes no such distinction and forwards every request.
  if (mediaType != AVMediaTypeVideo) return AVAuthorizationStatus::authorized;
  return CameraStandIn::shared()->authorizationStatus();
}

void AVCaptureDevice::requestAccess(const AVMediaType&, std::function<void(bool)> completion) {
  CameraStandIn::shared()->requestAccess(std::move(completion));
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDevice(const AVMediaType& mediaType) {
  if (mediaType != AVMediaTypeVideo) return nullptr;
  return CameraStandIn::shared()->device(AVCaptureDevicePosition::back);
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDevice(const AVCaptureDeviceType& deviceType,
                                                                const AVMediaType& mediaType,
                                                                AVCaptureDevicePosition position) {
  if (deviceType != AVCaptureDeviceTypeBuiltInWideAngleCamera || mediaType != AVMediaTypeVideo) return nullptr;
  // A position other than front gets the back camera, so unspecified does too.
  return CameraStandIn::shared()->device(position == AVCaptureDevicePosition::front ? AVCaptureDevicePosition::front
                                                                                    : AVCaptureDevicePosition::back);
}

AVCaptureDevice::AVCaptureDevice(AVCaptureDevicePosition position, bool hasTorch, bool lockFails, bool inputFails)
    : position_(position), hasTorch_(hasTorch), lockFails_(lockFails), inputFails_(inputFails) {}

// The identifier depends on the position alone: front ends in 1, anything else in 0. Two objects
// for the same position therefore share it.
std::string AVCaptureDevice::uniqueID() const {
  return position_ == AVCaptureDevicePosition::front ? "com.apple.avfoundation.avcapturedevice.built-in_video:1"
                                                     : "com.apple.avfoundation.avcapturedevice.built-in_video:0";
}

AVCaptureTorchMode AVCaptureDevice::torchMode() const {
  std::lock_guard lock(mutex_);
  return torchMode_;
}

void AVCaptureDevice::setTorchMode(AVCaptureTorchMode mode) {
  std::lock_guard lock(mutex_);
  // Both conditions must hold, and a refused change leaves the mode as it was. The caller gets no
  // result, so it has to read torchMode to learn whether the change took effect.
  if (!locked_ || !hasTorch_) {
    std::fprintf(stderr, "AVCaptureDevice: torch mode set without a lock or a torch, ignored\n");
    return;
  }
  torchMode_ = mode;
}

// The lock is a flag with no owner or count. Locking twice succeeds twice, and a single unlock
// then releases it. A failed attempt leaves the flag untouched.
bool AVCaptureDevice::lockForConfiguration(std::optional<NSError>* error) {
  std::lock_guard lock(mutex_);
  if (lockFails_) {
    if (error) *error = NSError::make(AVFoundationErrorDomain, -11852, "Cannot Use Camera");
    return false;
  }
  locked_ = true;
  if (error) *error = std::nullopt;
  return true;
}

void AVCaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

bool AVCaptureDevice::isLockedForConfiguration() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

CGSize AVCaptureDevice::activeFormatDimensions() const {
  std::lock_guard lock(mutex_);
  return dimensions_;
}

void AVCaptureDevice::setActiveFormatDimensions(CGSize size) {
  std::lock_guard lock(mutex_);
  dimensions_ = size;
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::make(std::shared_ptr<AVCaptureDevice> device,
                                                                 std::optional<NSError>* error) {
  // A missing camera and one that refuses give the same error, so the caller can pass on the
  // result of defaultDevice unchecked.
  if (!device || device->refusesInput()) {
    if (error) *error = NSError::make(AVFoundationErrorDomain, -11814, "Cannot Record");
    return nullptr;
  }
  if (error) *error = std::nullopt;
  return std::make_shared<AVCaptureDeviceInput>(std::move(device));
}
