#pragma once

#include "platform/foundation/NSError.h"
#include "platform/quartzcore/CGGeometry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

using AVMediaType = std::string;
inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";

inline constexpr const char* AVFoundationErrorDomain = "AVFoundationErrorDomain";

/// Raw values as the platform's; a status the platform adds later comes through as its raw value.
enum class AVAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class AVCaptureDevicePosition : int { unspecified = 0, back = 1, front = 2 };
enum class AVCaptureTorchMode : int { off = 0, on = 1, automatic = 2 };

using AVCaptureDeviceType = std::string;
inline const AVCaptureDeviceType AVCaptureDeviceTypeBuiltInWideAngleCamera =
    "AVCaptureDeviceTypeBuiltInWideAngleCamera";

/// A camera of the device. Which cameras exist and how they behave is `CameraStandIn`'s fixture.
class AVCaptureDevice {
 public:
  static AVAuthorizationStatus authorizationStatus(const AVMediaType& mediaType);
  /// Asks the person (once); the answer arrives on a background queue.
  static void requestAccess(const AVMediaType& mediaType, std::function<void(bool granted)> completion);

  /// The system's default camera for `mediaType` (the back camera), or null.
  static std::shared_ptr<AVCaptureDevice> defaultDevice(const AVMediaType& mediaType);
  static std::shared_ptr<AVCaptureDevice> defaultDevice(const AVCaptureDeviceType& deviceType,
                                                        const AVMediaType& mediaType, AVCaptureDevicePosition position);

  AVCaptureDevice(AVCaptureDevicePosition position, bool hasTorch, bool lockFails, bool inputFails);

  AVCaptureDevicePosition position() const { return position_; }
  std::string uniqueID() const;
  bool hasTorch() const { return hasTorch_; }
  AVCaptureTorchMode torchMode() const;
  /// Only while locked for configuration; otherwise ignored with a log line (the platform throws).
  void setTorchMode(AVCaptureTorchMode mode);
  /// The platform's throwing call: false with `error` set when another client holds the device.
  bool lockForConfiguration(std::optional<NSError>* error);
  void unlockForConfiguration();
  bool isLockedForConfiguration() const;
  /// Pixel size of the pictures it delivers (portrait), as its active format says.
  CGSize activeFormatDimensions() const;
  void setActiveFormatDimensions(CGSize size);

  /// Whether making an input for it fails (fixture).
  bool refusesInput() const { return inputFails_; }

 private:
  const AVCaptureDevicePosition position_;
  const bool hasTorch_;
  const bool lockFails_;
  const bool inputFails_;
  mutable std::mutex mutex_;  // guards the state below
  AVCaptureTorchMode torchMode_ = AVCaptureTorchMode::off;
  bool locked_ = false;
  CGSize dimensions_{1080, 1920};
};

class AVCaptureInput {
 public:
  virtual ~AVCaptureInput() = default;
};

class AVCaptureDeviceInput : public AVCaptureInput {
 public:
  /// The platform's throwing initialiser: null with `error` set when the device refuses.
  static std::shared_ptr<AVCaptureDeviceInput> make(std::shared_ptr<AVCaptureDevice> device,
                                                    std::optional<NSError>* error);
  const std::shared_ptr<AVCaptureDevice>& device() const { return device_; }
  explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : device_(std::move(device)) {}

 private:
  std::shared_ptr<AVCaptureDevice> device_;
};
