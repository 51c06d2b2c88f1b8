#pragma once

#include "platform/foundation/Environment.h"

#include <optional>
#include <string>

inline const std::string UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

enum class UIDeviceOrientation {
  unknown = 0,
  portrait = 1,
  portraitUpsideDown = 2,
  landscapeLeft = 3,
  landscapeRight = 4,
  faceUp = 5,
  faceDown = 6
};

/// The device, read from the Environment's device facts at each call (tests change them mid-run).
class UIDevice {
 public:
  static UIDevice& current();
  UIUserInterfaceIdiom userInterfaceIdiom() const { return Environment::current().device().idiom; }
  std::optional<std::string> identifierForVendor() const { return Environment::current().device().identifierForVendor; }
  std::string systemVersion() const { return Environment::current().device().systemVersion; }
  std::string systemName() const { return Environment::current().device().systemName; }
  std::string model() const { return Environment::current().device().modelName; }
  UIDeviceOrientation orientation() const { return orientation_; }
  /// What setting "orientation" by key does on the device: the reported orientation changes.
  void setOrientation(UIDeviceOrientation o) { orientation_ = o; }

 private:
  UIDeviceOrientation orientation_ = UIDeviceOrientation::portrait;
};
