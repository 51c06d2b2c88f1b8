/*
 * Holds the device RSA key, signs challenges and decrypts the one-time code with it, and wraps it
 * for recovery. A key enters memory through generateKeyPair or storeSeckey, and the latter also
 * persists it, in the keychain or the encrypted store. Signatures and code decryption go through
 * deviceKey, which falls back from memory to the persisted key, while the activation proofs need
 * the key in memory. Recovery opens a wrapped key and returns it without storing it; keeping it
 * takes a storeSeckey call. Derived keys and temporary copies of private bytes are wiped after
 * use.
 */
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"

#include "KORVANE_PELLIX/crypto/AES256.h"
#include "KORVANE_PELLIX/crypto/CC.h"
#include "KORVANE_PELLIX/crypto/CryptoLog.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"

namespace {

void wipe(Data& bytes) { CC::wipe(bytes); }

// Wrapping and recovery both derive their key from this exact text, for example "u1|d1", so a
// change of order or separator would make keys already wrapped unrecoverable.
std::string recoverySalt(const std::string& user, const std::string& deviceUUID) { return user + "|" + deviceUUID; }

// The message variants hash the challenge themselves, so callers pass it unhashed. SHA-256 with
// `pss` set gives rsaSignatureMessagePSSSHA256, without it rsaSignatureMessagePKCS1v15SHA256.
SecKeyAlgorithm rsaAlgorithm(CC::DigestAlgorithm digest, bool pss) {
  using A = SecKeyAlgorithm;
  switch (digest) {
    case CC::DigestAlgorithm::sha1: return pss ? A::rsaSignatureMessagePSSSHA1 : A::rsaSignatureMessagePKCS1v15SHA1;
    case CC::DigestAlgorithm::sha224:
      return pss ? A::rsaSignatureMessagePSSSHA224 : A::rsaSignatureMessagePKCS1v15SHA224;
    case CC::DigestAlgorithm::sha256:
      return pss ? A::rsaSignatureMessagePSSSHA256 : A::rsaSignatureMessagePKCS1v15SHA256;
    case CC::DigestAlgorithm::sha384:
      return pss ? A::rsaSignatureMessagePSSSHA384 : A::rsaSignatureMessagePKCS1v15SHA384;
    case CC::DigestAlgorithm::sha512:
      return pss ? A::rsaSignatureMessagePSSSHA512 : A::rsaSignatureMessagePKCS1v15SHA512;
  }
  return A::rsaSignatureMessagePKCS1v15SHA256;
}

// Adding, finding and deleting all start from this query, so they agree on the tag that ties a key
// to its user.
SecItemAttributes keychainQuery(const std::string& username) {
  SecItemAttributes query;
  query.itemClass = SecClass::key;
  query.applicationTag = dataFromString(VexaRSAHelper::keychainTag(username));
  query.keyClass = SecKeyClass::privateKey;
  return query;
}

/// Deletes `username`'s key items other than the one whose application label is `kept`.
void removeOtherKeys(const std::string& username, const Data& kept) {
  SecItemAttributes query = keychainQuery(username);
  query.returnAttributes = true;
  query.matchLimit = SecMatchLimit::all;
  std::vector<SecItemAttributes> found;
  if (SecItemCopyMatching(query, &found) != errSecSuccess) return;
  for (const SecItemAttributes& item : found) {
    // An item without a label cannot be told from the kept one, and a delete without a label would
    // match all of the user's keys.
    if (!item.applicationLabel || *item.applicationLabel == kept) continue;
    SecItemAttributes old = keychainQuery(username);
    old.applicationLabel = item.applicationLabel;
    // A key left behind is only a stale item: the kept one is found by its label.
    if (OSStatus status = SecItemDelete(old); status != errSecSuccess && status != errSecItemNotFound)
      cryptoLogError("VexaRSAHelper.removeOtherKeys", "cannot delete an old key item: " + std::to_string(status));
  }
}

}  // namespace

std::shared_ptr<VexaRSAHelper> VexaRSAHelper::shared() {
  return Environment::current().shared<VexaRSAHelper>([] { return std::make_shared<VexaRSAHelper>(); });
}

// The pair is not permanent: it lives in memory until saveKakPrivateKey. Its bytes are exported at
// once because the recovery wrap and the activation proof work from them.
bool VexaRSAHelper::generateKeyPair() {
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::rsa;
  attributes.keySizeInBits = 2048;
  std::optional<NSError> error;
  SecKeyRef key = SecKeyCreateRandomKey(attributes, &error);
  std::optional<Data> bytes = key ? SecKeyCopyExternalRepresentation(key, &error) : std::nullopt;
  // The previous pair goes even when generation failed, so after a false return no key is in
  // memory and the next deviceKey call reads the persisted one.
  if (privateKey) wipe(privateKey->bytes);
  privateKey.reset();
  if (!bytes) {
    cryptoLogError("VexaRSAHelper.generateKeyPair",
                   "cannot make the key pair: " + (error ? error->description() : std::string("no bytes")));
    return false;
  }
  privateKey = PrivateKey{std::move(key), std::move(*bytes)};
  return true;
}

bool VexaRSAHelper::saveKakPrivateKey() {
  if (!privateKey) {
    cryptoLogError("VexaRSAHelper.saveKakPrivateKey", "Cannot loadKakPrivateInMemory");
    return false;
  }
  // The user name and the place of storage come from the key store, so both must be set before
  // this call.
  auto keystore = VexaKeystore::shared();
  return storeSeckey(keystore->username, privateKey->key, keystore->isStoreInKeyChain);
}

bool VexaRSAHelper::storeSeckey(const std::string& username, const SecKeyRef& seckey, bool isUsingKeyChain) {
  constexpr const char* where = "VexaRSAHelper.storeSeckey";
  std::optional<NSError> error;
  // Exported before any write: the encrypted store and the copy in memory both need the bytes, and
  // a key that does not give them, such as an enclave key, is refused with nothing changed.
  std::optional<Data> bytes = SecKeyCopyExternalRepresentation(seckey, &error);
  if (!bytes) {
    cryptoLogError(where, "the key has no private bytes");
    return false;
  }
  bool persisted = true;
  if (isUsingKeyChain) {
    SecItemAttributes item = keychainQuery(username);
    item.keyClass.reset();
    item.valueRef = seckey;
    item.accessible = SecAttrAccessible::afterFirstUnlockThisDeviceOnly;
    const OSStatus status = SecItemAdd(item, nullptr);
    // The earlier key goes only once the new one is in: a refused write must not leave the
    // owner without any key.
    if (status == errSecSuccess || status == errSecDuplicateItem) {
      // A duplicate status means this key is already there, as when it is saved twice, so the
      // older ones can go then too.
      removeOtherKeys(username, SecKeyCopyAttributes(seckey).applicationLabel);
    } else {
      cryptoLogError(where, "the keychain refused the key, status " + std::to_string(status));
      persisted = false;
    }
  } else if (!VexaKeystore::shared()->storeData(*bytes, keystoreName(username))) {
    cryptoLogError(where, "the key store did not keep the key; it lasts in memory only");
    persisted = false;
  }
  // Runs even when persisting failed, so the new key is usable for the rest of the run.
  // saveKakPrivateKey passes in privateKey->key itself; that works because `bytes` is a fresh
  // export and the new PrivateKey copies the reference before the old one is replaced.
  if (privateKey) wipe(privateKey->bytes);
  privateKey = PrivateKey{seckey, std::move(*bytes)};
  return persisted;
}

SecKeyRef VexaRSAHelper::deviceKey() {
  // A key found further down is returned but not kept in privateKey, so functions that need the
  // key in memory still fail after this call. A missing key is not logged here; signWith and
  // calculateOTP do that.
  if (privateKey) return privateKey->key;
  auto keystore = VexaKeystore::shared();
  // The name in memory is empty after a restart until something sets it, so the stored one stands
  // in.
  const std::string username =
      keystore->username.empty() ? keystore->load("username").value_or("") : keystore->username;
  if (keystore->isStoreInKeyChain) {
    SecItemAttributes query = keychainQuery(username);
    query.returnRef = true;
    std::vector<SecItemAttributes> found;
    if (SecItemCopyMatching(query, &found) != errSecSuccess || found.empty()) return nullptr;
    return found.front().valueRef;
  }
  std::optional<Data> bytes = keystore->loadAsData(keystoreName(username));
  if (!bytes) return nullptr;
  SecKeyRef key = SwKeyConvert::rsaPrivateKeyFromPKCS1(*bytes);
  wipe(*bytes);
  return key;
}

std::optional<std::string> VexaRSAHelper::signWith(const SecKeyRef& key, const VexaAuthData& authData,
                                                   const char* where) {
  // `where` names the public caller, so the log shows which flow failed.
  if (!key) {
    cryptoLogError(where, "no device RSA key");
    return std::nullopt;
  }
  if (!authData.challenge) {
    cryptoLogError(where, "no challenge");
    return std::nullopt;
  }
  std::optional<Data> challenge = dataFromBase64(*authData.challenge, Base64DecodingOptions::none);
  if (!challenge) {
    cryptoLogError(where, "the challenge is not Base64");
    return std::nullopt;
  }
  const auto digest = authData.hashAlgorithmOID ? CC::digestForOID(*authData.hashAlgorithmOID) : std::nullopt;
  if (!digest) {
    cryptoLogError(where, "absent or unknown hashAlgorithmOID");
    return std::nullopt;
  }
  std::optional<NSError> error;
  std::optional<Data> signature =
      SecKeyCreateSignature(key, rsaAlgorithm(*digest, authData.signAlgoParams.has_value()), *challenge, &error);
  if (!signature) {
    cryptoLogError(where, "signing failed: " + error->description());
    return std::nullopt;
  }
  return base64EncodedString(*signature);
}

std::optional<std::string> VexaRSAHelper::calculateSignature(const VexaAuthData& authData) {
  return signWith(deviceKey(), authData, "VexaRSAHelper.calculateSignature");
}

std::optional<std::string> VexaRSAHelper::calculateOTP() {
  constexpr const char* where = "VexaRSAHelper.calculateOTP";
  std::optional<std::string> encoded = UserDefaults::standard().string("otpEncrypted");
  // An absent entry gives nothing without a log line, unlike the failures below.
  if (!encoded) return std::nullopt;
  std::optional<Data> blob = dataFromBase64(*encoded, Base64DecodingOptions::none);
  if (!blob) {
    cryptoLogError(where, "otpEncrypted is not Base64");
    return std::nullopt;
  }
  SecKeyRef key = deviceKey();
  if (!key) {
    cryptoLogError(where, "no device RSA key");
    return std::nullopt;
  }
  std::optional<NSError> error;
  std::optional<Data> plain = SecKeyCreateDecryptedData(key, SecKeyAlgorithm::rsaEncryptionOAEPSHA256, *blob, &error);
  if (!plain) {
    cryptoLogError(where, "cannot decrypt otpEncrypted: " + error->description());
    return std::nullopt;
  }
  std::optional<std::string> code = stringFromData(*plain, StringEncoding::utf8);
  wipe(*plain);
  return code;
}

VexaRSAHelper::FirstActivation VexaRSAHelper::calculateKakForFirstActivate(const VexaAuthData& authData,
                                                                           const std::string& recoveryCode,
                                                                           const std::string& user,
                                                                           const std::string& deviceUUID) {
  constexpr const char* where = "VexaRSAHelper.calculateKakForFirstActivate";
  if (recoveryCode.empty() || user.empty() || deviceUUID.empty()) {
    cryptoLogError(where, "an input is empty");
    return {};
  }
  // Needs the key in memory, from generateKeyPair or storeSeckey; a persisted key is not looked
  // up.
  if (!privateKey) {
    cryptoLogError(where, "Cannot loadKakPrivateInMemory");
    return {};
  }
  FirstActivation result;
  Data key = AES256::deriveKey(recoveryCode, recoverySalt(user, deviceUUID));
  // The three results are independent: after a failed wrap the public key and the signature are
  // still filled in, so the caller must check each.
  if (std::optional<Data> blob = AES256::encrypt(privateKey->bytes, key))
    result.kakPrivateEncrypted = base64EncodedString(*blob);
  else
    cryptoLogError(where, "cannot wrap the private key");
  wipe(key);
  result.kakPublicKey = SwKeyConvert::exportPublicKey(privateKey->key);
  result.signature = signWith(privateKey->key, authData, where);
  return result;
}

SecKeyRef VexaRSAHelper::recoverKakForActivate(const std::string& kakPrivateEncrypted, const std::string& recoveryCode,
                                               const std::string& user, const std::string& deviceUUID) {
  constexpr const char* where = "VexaRSAHelper.recoverKakForActivate";
  std::optional<Data> blob = dataFromBase64(kakPrivateEncrypted, Base64DecodingOptions::none);
  if (!blob) {
    cryptoLogError(where, "kakPrivateEncrypted is not Base64");
    return nullptr;
  }
  // Needs the same code, user and deviceUUID as the wrap did; a different value in any of the
  // three derives another key, so the message below does not always mean a mistyped code.
  Data key = AES256::deriveKey(recoveryCode, recoverySalt(user, deviceUUID));
  std::optional<Data> bytes = AES256::decrypt(*blob, key);
  wipe(key);
  if (!bytes) {
    cryptoLogError(where, "the recovery code does not open the key");
    return nullptr;
  }
  SecKeyRef recovered = SwKeyConvert::rsaPrivateKeyFromPKCS1(*bytes);
  wipe(*bytes);
  if (!recovered) cryptoLogError(where, "the unwrapped bytes are no RSA private key");
  return recovered;
}

VexaRSAHelper::Recovery VexaRSAHelper::calculateSignatureForRecoverAccount(const VexaAuthData& authData,
                                                                           const std::string& recoveryCode,
                                                                           const std::string& username,
                                                                           const std::string& deviceUUID,
                                                                           const std::string& kakPrivateEncrypted) {
  SecKeyRef key = recoverKakForActivate(kakPrivateEncrypted, recoveryCode, username, deviceUUID);
  if (!key) return {};
  std::optional<std::string> signature = signWith(key, authData, "VexaRSAHelper.calculateSignatureForRecoverAccount");
  // Without a signature the recovered key is withheld too, so a caller that gets a key also has
  // its signature; the public key can still be absent.
  if (!signature) return {};
  return {std::move(signature), key, SwKeyConvert::exportPublicKey(key)};
}

VexaKeystore::ActivationProof VexaRSAHelper::calculateNonUsingRecoveryCode(const VexaAuthData& authData) {
  constexpr const char* where = "VexaRSAHelper.calculateNonUsingRecoveryCode";
  if (!privateKey) {
    cryptoLogError(where, "Cannot loadKakPrivateInMemory");
    return {};
  }
  VexaKeystore::ActivationProof proof;
  proof.signature = signWith(privateKey->key, authData, where);
  proof.publicKey = SwKeyConvert::exportPublicKey(privateKey->key);
  // Rebuilt from the PKCS#1 bytes, so the proof carries a key object made separately from
  // privateKey->key. Null here still leaves the signature and public key in the proof.
  proof.privateKey = SwKeyConvert::rsaPrivateKeyFromPKCS1(privateKey->bytes);
  if (!proof.privateKey) cryptoLogError(where, "cannot rebuild the private key");
  return proof;
}
