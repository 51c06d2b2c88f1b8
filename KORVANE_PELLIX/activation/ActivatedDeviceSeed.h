#pragma once

#include "platform/foundation/JSONFwd.h"

#include <functional>
#include <optional>
#include <string>

/// An owner and the device activated for them, as a test or the demo starts from one.
struct ActivatedDeviceSeed {
  std::string username = "owner.test";
  /// The service's identifier of this device (the activation login's, not the vendor identifier).
  std::string deviceUUID = "9B2D4F60-1A3C-4E5F-8D7B-6C5A4B3C2D1E";
  std::string pin = "246810";
  bool ssoEnable = false;
  std::string fullName = "Nguyễn Văn An";
  std::string identificationType = "CITIZEN-IDENTITY-CARD";
  std::string identification = "001099012345";
};

/// Asks the service to take the device's key-authentication key (its public key as Base64
/// SubjectPublicKeyInfo) and gives the reply an accepted activation would: "accessToken",
/// "refreshToken", "refreshExpiresIn", "otpEncrypted", "ownerInfo". Nothing when it refused.
using RegisterDeviceKey = std::function<std::optional<JSON>(const std::string& kakPublicKey)>;

/// Leaves this device as a first activation with a recovery code, and the PIN and single-sign-on
/// choice its screens store after it, would leave it: the device keys made and the KAK persisted
/// for the owner, the session token in memory, the refresh token, its expiry and the owner's data
/// stored, the activation flags set, the PIN in the keychain. The stores are the activation's
/// own (ActivatedState.h). False, with the reason logged, when a key cannot be made or kept or
/// `registerKey` gives no reply with both tokens; what was stored before that step stays.
[[nodiscard]] bool seedActivatedDevice(const ActivatedDeviceSeed& seed, const RegisterDeviceKey& registerKey);
