#pragma once

#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/Data.h"
#include "platform/security/SecKey.h"

#include <memory>
#include <optional>
#include <string>

/// The encrypted key-value store over user defaults. Each value is ECIES-encrypted with the
/// device EC key, under a name bound to the vendor identifier and the bundle, so a copied store
/// opens on no other device or application.
class VexaKeystore {
 public:
  static std::shared_ptr<VexaKeystore> shared();

  /// In memory only; set by the activation login, persisted by explicit `store` calls.
  std::string username;
  std::string deviceUUID;
  /// Private keys in the keychain rather than as an EC-encrypted copy here.
  bool isStoreInKeyChain = false;
  /// Set: challenges are signed with the enclave EC key, else with the RSA key.
  bool isSendEcKeyToServer = false;

  /// Replaces the value under `keyName`; a value that cannot be encrypted removes the entry.
  /// False (logged) when the value is not kept: not encrypted, or the user defaults could not be
  /// written (then it lasts in memory only, until the process ends).
  bool store(const std::string& value, const std::string& keyName);
  /// The text, or nothing when absent, undecryptable or not UTF-8.
  [[nodiscard]] std::optional<std::string> load(const std::string& keyName);
  bool storeData(const Data& value, const std::string& keyName);
  /// The decrypted value; the caller wipes it once used.
  [[nodiscard]] std::optional<Data> loadAsData(const std::string& keyName);

  /// The one-time code for the next signed operation, or nothing (the caller then sends none).
  [[nodiscard]] std::optional<std::string> currentOTP();

  struct ActivationProof {
    std::optional<std::string> signature;  // Base64
    std::optional<std::string> publicKey;  // Base64 SubjectPublicKeyInfo
    SecKeyRef privateKey;
  };
  /// Proof of an activation without recovery code, by the key `isSendEcKeyToServer` names.
  ActivationProof signActivationChallenge(const VexaAuthData& authData);

  /// The user-defaults name of `keyName`: "vexa.store" + keyName + vendor identifier + bundle
  /// identifier.
  static std::string storageKey(const std::string& keyName);
};
