#pragma once

#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/Data.h"
#include "platform/security/SecKey.h"

#include <memory>
#include <optional>
#include <string>

/// The owner of the device's EC key in the secure enclave (P-256). The same key signs
/// challenges and opens what `VexaKeystore` stores. Its private part never leaves the enclave.
class VexaECDSAHelper {
 public:
  static std::shared_ptr<VexaECDSAHelper> shared();
  /// The keychain tag of the device EC key.
  static constexpr const char* keyTag = "vexa.device.ec";

  /// The owner's user name when the helper was first made (from the key store); it does not
  /// choose the key.
  std::string username;

  struct Signature {
    std::optional<Data> challenge;
    std::optional<Data> signature;  // DER ECDSA-Sig-Value
  };
  /// Signs the strictly Base64-decoded challenge as a digest (no second hash) for the five SHA
  /// OIDs. Both absent on failure (undecodable, absent or other OID, no key), reason logged.
  Signature sign(const VexaAuthData& authData);

  /// The enclave key, made when missing; null (logged) when it can be neither found nor made.
  SecKeyRef deviceKey();
  /// First run: a fresh enclave key after the old key items are gone.
  SecKeyRef prepareDeviceKey() { return deviceKey(); }
  /// The device EC public key as Base64 SubjectPublicKeyInfo, or nothing.
  [[nodiscard]] std::optional<std::string> exportPublicKey();
};
