#pragma once

#include "service/Values.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace standin {

class Database;
class TokenLedger;
struct Config;

struct DeviceSeed {
  std::string username;
  std::string deviceUUID;    // the service's identifier of the device
  std::string clientUUID;    // the vendor identifier the device sends
  std::string kakPublicKey;  // Base64: SubjectPublicKeyInfo, PKCS#1 or the bare P-256 point
  std::string firebaseID;
};

struct SeededDevice {
  std::string accessToken;
  std::string refreshToken;
  std::string otpEncrypted;  // Base64 of the current one-time code under the device key
};

enum class OTPCheck { ok, wrong, unknownDevice };

/// The owners' devices: their registered keys (KAK), one-time codes (kept hashed), pending
/// challenges and push registrations.
class DeviceLedger {
 public:
  /// Makes the ledger's table when it is not there yet. A seeded device's tokens come from
  /// `tokens`, with the lifetimes of `config`.
  DeviceLedger(Database& db, TokenLedger& tokens, const Config& config);
  DeviceLedger(const DeviceLedger&) = delete;
  DeviceLedger& operator=(const DeviceLedger&) = delete;

  /// An owner's device as if activated: its key registered, a session and a refresh token
  /// issued, the first one-time code made. Nothing when the key cannot be read.
  std::optional<SeededDevice> seedActivatedDevice(const DeviceSeed& seed);
  /// "ACTIVE", "DEACTIVATED" (its tokens then get 3211) or "REPLACED" (3212).
  void setDeviceState(const std::string& deviceUUID, const std::string& state);
  /// Checks `otp` against the device's current code (the code is kept hashed). With `rotate` a
  /// new code replaces it, also after a wrong one, and `newOtpEncrypted` gets it.
  OTPCheck checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                          std::string* newOtpEncrypted = nullptr);
  /// A new code replaces the device's current one: how a route that accepted a code spends it.
  /// The new code as "otpEncrypted" (Base64) gives it, or nothing for an unknown device.
  std::optional<std::string> rotateDeviceOTP(const std::string& deviceUUID);
  /// A fresh challenge for the device: {"hashAlgorithmOID", "signAlgo", "signAlgoParams" (only
  /// for PSS, its content is not read), "challenge": Base64 of 32 random bytes}. It replaces the
  /// device's pending one.
  JSON makeChallenge(const std::string& deviceUUID, const std::string& hashOID = "2.16.840.1.101.3.4.2.1",
                     bool pss = false);
  /// The device's signature (Base64) over its pending challenge, by its registered key. The
  /// challenge is spent either way.
  bool verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64);

  /// Where pushes go: the test's or the demo's push stand-in. Without one nothing is pushed.
  void setPushSink(std::function<void(const std::string& firebaseID, const JSON& payload)> sink);
  /// Pushes to the owner's latest device that gave a firebaseID; false when there is none.
  bool push(const std::string& owner, const JSON& payload);

 private:
  Database& db_;
  TokenLedger& tokens_;
  const Config& config_;
  std::mutex pushMutex_;  // guards pushSink_
  std::function<void(const std::string&, const JSON&)> pushSink_;
};

}  // namespace standin
