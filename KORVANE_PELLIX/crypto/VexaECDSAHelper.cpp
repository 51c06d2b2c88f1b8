/*
 * Finds or creates the device's enclave EC key and signs service challenges with it. The sign
 * method checks the challenge and the digest OID first, then asks deviceKey for the key;
 * exportPublicKey goes through deviceKey as well, so either call can create the key as a side
 * effect. One mutex covers lookup and creation together. The key object is not cached, so each use
 * looks it up in the keychain again.
 */
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"

#include "KORVANE_PELLIX/crypto/CC.h"
#include "KORVANE_PELLIX/crypto/CryptoLog.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/foundation/Environment.h"
#include "platform/security/SecItem.h"

#include <mutex>
#include <string>

namespace {

std::mutex& keyCreationMutex() {
  static std::mutex mutex;  // two threads asking at once must not make two keys
  return mutex;
}

SecKeyRef findKey(OSStatus* status) {
  SecItemAttributes query;
  query.itemClass = SecClass::key;
  query.applicationTag = dataFromString(VexaECDSAHelper::keyTag);
  query.keyClass = SecKeyClass::privateKey;
  query.returnRef = true;
  std::vector<SecItemAttributes> found;
  *status = SecItemCopyMatching(query, &found);
  // Success with an empty list also gives null but leaves the status at success, so deviceKey then
  // reports an unreadable key and makes no new one.
  if (*status != errSecSuccess || found.empty()) return nullptr;
  return found.front().valueRef;
}

}  // namespace

std::shared_ptr<VexaECDSAHelper> VexaECDSAHelper::shared() {
  return Environment::current().shared<VexaECDSAHelper>([] {
    auto helper = std::make_shared<VexaECDSAHelper>();
    // Copied once, when the shared helper is made; a later change of the key store's name does not
    // reach it.
    helper->username = VexaKeystore::shared()->username;
    return helper;
  });
}

SecKeyRef VexaECDSAHelper::deviceKey() {
  std::lock_guard lock(keyCreationMutex());
  OSStatus status = errSecSuccess;
  if (SecKeyRef key = findKey(&status)) return key;
  // A key that is there but cannot be read now (device locked, damaged item) is not replaced:
  // what it encrypted would be lost for good.
  if (status != errSecItemNotFound) {
    cryptoLogError("VexaECDSAHelper.deviceKey", "the device EC key cannot be read, status " + std::to_string(status));
    return nullptr;
  }
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::ecSECPrimeRandom;
  attributes.keySizeInBits = 256;
  attributes.tokenID = SecAttrTokenID::secureEnclave;
  // Permanent, and tagged the way findKey searches, so the next call finds this key. Otherwise
  // each call would make another one, and values encrypted earlier could not be opened.
  attributes.isPermanent = true;
  attributes.applicationTag = dataFromString(keyTag);
  attributes.accessible = SecAttrAccessible::afterFirstUnlockThisDeviceOnly;
  std::optional<NSError> error;
  SecKeyRef key = SecKeyCreateRandomKey(attributes, &error);
  if (!key) cryptoLogError("VexaECDSAHelper.deviceKey", "cannot make the device EC key: " + error->description());
  return key;
}

std::optional<std::string> VexaECDSAHelper::exportPublicKey() { return SwKeyConvert::exportPublicKey(deviceKey()); }

VexaECDSAHelper::Signature VexaECDSAHelper::sign(const VexaAuthData& authData) {
  constexpr const char* where = "VexaECDSAHelper.sign";
  if (!authData.challenge) {
    cryptoLogError(where, "no challenge");
    return {};
  }
  std::optional<Data> challenge = dataFromBase64(*authData.challenge, Base64DecodingOptions::none);
  if (!challenge) {
    cryptoLogError(where, "the challenge is not Base64");
    return {};
  }
  const auto digest = authData.hashAlgorithmOID ? CC::digestForOID(*authData.hashAlgorithmOID) : std::nullopt;
  if (!digest) {
    cryptoLogError(where, "absent or unknown hashAlgorithmOID");
    return {};
  }
  SecKeyAlgorithm algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256;
  switch (*digest) {
    case CC::DigestAlgorithm::sha1: algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA1; break;
    case CC::DigestAlgorithm::sha224: algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA224; break;
    case CC::DigestAlgorithm::sha256: algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256; break;
    case CC::DigestAlgorithm::sha384: algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA384; break;
    case CC::DigestAlgorithm::sha512: algorithm = SecKeyAlgorithm::ecdsaSignatureDigestX962SHA512; break;
  }
  // Fetched after the input checks, so a malformed challenge never creates a key.
  SecKeyRef key = deviceKey();
  if (!key) {
    cryptoLogError(where, "no device EC key");
    return {};
  }
  if (!SecKeyIsAlgorithmSupported(key, SecKeyOperationType::sign, algorithm)) {
    cryptoLogError(where, "the key does not support the algorithm");
    return {};
  }
  std::optional<NSError> error;
  // The digest variants take the challenge as a finished hash: with the SHA-256 OID its decoded
  // bytes are signed as they are, whereas VexaRSAHelper has the same bytes hashed first.
  std::optional<Data> signature = SecKeyCreateSignature(key, algorithm, *challenge, &error);
  if (!signature) {
    cryptoLogError(where, "signing failed: " + error->description());
    return {};
  }
  return {std::move(challenge), std::move(signature)};
}
