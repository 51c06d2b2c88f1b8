#pragma once

#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/foundation/Data.h"
#include "platform/security/SecKey.h"

#include <memory>
#include <optional>
#include <string>

/// The device RSA-2048 key pair, the key-authentication key (KAK) the service knows the device
/// by. It is made at activation, kept in memory, then persisted for the owner; the service also
/// keeps a copy wrapped under the owner's recovery code, for a change of device.
class VexaRSAHelper {
 public:
  static std::shared_ptr<VexaRSAHelper> shared();

  /// The key held in memory and its PKCS#1 RSAPrivateKey bytes.
  struct PrivateKey {
    SecKeyRef key;
    Data bytes;
  };
  std::optional<PrivateKey> privateKey;

  /// The keychain tag and the key-store name of `username`'s persisted key.
  static std::string keychainTag(const std::string& username) { return "vexa.kak." + username; }
  static std::string keystoreName(const std::string& username) { return "kak-" + username; }

  /// A new pair (e = 65537) in memory only. On failure false, logged, and no pair is held: the
  /// earlier one is dropped too, so nobody sends it as the new one.
  [[nodiscard]] bool generateKeyPair();
  /// Persists the pair in memory for the key store's user name and keychain setting; false
  /// (logged) as `storeSeckey`, or without a pair in memory.
  bool saveKakPrivateKey();
  /// Replaces `username`'s persisted key (keychain item, or EC-encrypted key-store copy) and
  /// keeps it in memory. False, with an ERROR line in the log, when the key is not persisted
  /// (the keychain refused it, or the user defaults could not be written): it then lasts in
  /// memory only, until the process ends.
  bool storeSeckey(const std::string& username, const SecKeyRef& seckey, bool isUsingKeyChain);

  struct FirstActivation {
    std::optional<std::string> kakPrivateEncrypted;  // Base64 of the recovery-code wrap
    std::optional<std::string> kakPublicKey;         // Base64 SubjectPublicKeyInfo
    std::optional<std::string> signature;            // Base64
  };
  /// Each none on failure, all none for an empty input or no pair in memory.
  FirstActivation calculateKakForFirstActivate(const VexaAuthData& authData, const std::string& recoveryCode,
                                               const std::string& user, const std::string& deviceUUID);
  /// The wrapped key, or null for a wrong code, user or UUID, or a changed blob.
  [[nodiscard]] SecKeyRef recoverKakForActivate(const std::string& kakPrivateEncrypted, const std::string& recoveryCode,
                                                const std::string& user, const std::string& deviceUUID);

  struct Recovery {
    std::optional<std::string> signature;
    SecKeyRef privateKey;
    std::optional<std::string> publicKey;
  };
  /// Unwraps `kakPrivateEncrypted` (the one the service returned for the change of device) and
  /// signs the challenge with it; all none when either fails.
  Recovery calculateSignatureForRecoverAccount(const VexaAuthData& authData, const std::string& recoveryCode,
                                               const std::string& username, const std::string& deviceUUID,
                                               const std::string& kakPrivateEncrypted);
  /// The in-memory KAK's signature, its public key and the key rebuilt from its bytes.
  VexaKeystore::ActivationProof calculateNonUsingRecoveryCode(const VexaAuthData& authData);

  /// Base64 of the RSA signature over the decoded challenge, hashed with the digest its OID names:
  /// RSASSA-PSS when `signAlgoParams` is present, else PKCS#1 v1.5. Nothing (reason logged) for no
  /// key, a challenge that is absent or not Base64, an absent or unknown OID, a signing error.
  [[nodiscard]] std::optional<std::string> calculateSignature(const VexaAuthData& authData);
  /// The user default "otpEncrypted" (Base64) decrypted with the device key (RSA-OAEP-SHA256).
  [[nodiscard]] std::optional<std::string> calculateOTP();

  /// The device key: the one in memory, else the persisted one of the key store's user.
  SecKeyRef deviceKey();

 private:
  [[nodiscard]] std::optional<std::string> signWith(const SecKeyRef& key, const VexaAuthData& authData,
                                                    const char* where);
};
