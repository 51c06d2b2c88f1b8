#pragma once

#include <memory>
#include <optional>
#include <string>

/// `dorvVer` + "-" + the system version + "-" + the vendor identifier (upper-case UUID; "" when
/// the device has none), built once per process on first use. Sent as "requestID".
std::string requestIdentifier();

/// The device as activation describes it, read once per process.
struct DeviceDescription {
  std::string osVersion;  // the system version, sent as "osVersion"
  std::string model;      // the model name, sent as "model"

  static const DeviceDescription& current();
};

/// The push-messaging client's current registration token, sent as "firebaseID"; nothing
/// before registration. The messaging delegate sets it.
std::optional<std::string> pushRegistrationToken();
void setPushRegistrationToken(std::optional<std::string> token);

/// The process-wide device-security record.
class AppSecurity {
 public:
  static std::shared_ptr<AppSecurity> shared();
  /// The vendor identifier as text ("" when the device has none); + "-deviceLocked" keys the
  /// device-locked flag.
  std::string uuid;
};
