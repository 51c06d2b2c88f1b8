/*
 * Encrypts values with the public half of the device EC key, keeps the results in user defaults
 * and decrypts them with the private half on load. The text calls wrap the data calls, and both
 * directions get the key from VexaECDSAHelper. The isSendEcKeyToServer flag also decides here
 * which helper's key opens the one-time code and proves an activation. That flag lives in memory
 * alone, so it must be set in each run before those calls.
 */
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"

#include "KORVANE_PELLIX/crypto/CC.h"
#include "KORVANE_PELLIX/crypto/CryptoLog.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Shared by both directions; changing it would leave the values already stored undecryptable.
constexpr SecKeyAlgorithm kStoreAlgorithm = SecKeyAlgorithm::eciesEncryptionCofactorVariableIVX963SHA256AESGCM;

std::optional<Data> decryptWithDeviceKey(const Data& blob, const char* where) {
  // deviceKey makes a key when none exists. Such a new key cannot open a blob written with an
  // earlier one, which ends here as a logged, empty result.
  SecKeyRef key = VexaECDSAHelper::shared()->deviceKey();
  if (!key) return std::nullopt;
  std::optional<NSError> error;
  std::optional<Data> plain = SecKeyCreateDecryptedData(key, kStoreAlgorithm, blob, &error);
  if (!plain) cryptoLogError(where, "cannot decrypt: " + error->description());
  return plain;
}

}  // namespace

std::shared_ptr<VexaKeystore> VexaKeystore::shared() {
  return Environment::current().shared<VexaKeystore>([] { return std::make_shared<VexaKeystore>(); });
}

// The identifiers are part of the name, so an entry written under one vendor identifier is simply
// absent under another.
std::string VexaKeystore::storageKey(const std::string& keyName) {
  return "vexa.store" + keyName + Environment::current().device().identifierForVendor.value_or("") +
         Bundle::main().bundleIdentifier().value_or("");
}

bool VexaKeystore::store(const std::string& value, const std::string& keyName) {
  Data bytes(value.begin(), value.end());
  const bool stored = storeData(bytes, keyName);
  CC::wipe(bytes);
  return stored;
}

std::optional<std::string> VexaKeystore::load(const std::string& keyName) {
  std::optional<Data> bytes = loadAsData(keyName);
  if (!bytes) return std::nullopt;
  std::optional<std::string> text = stringFromData(*bytes, StringEncoding::utf8);
  CC::wipe(*bytes);
  return text;
}

bool VexaKeystore::storeData(const Data& value, const std::string& keyName) {
  const std::string name = storageKey(keyName);
  SecKeyRef key = VexaECDSAHelper::shared()->deviceKey();
  std::optional<NSError> error;
  std::optional<Data> blob =
      key ? SecKeyCreateEncryptedData(SecKeyCopyPublicKey(key), kStoreAlgorithm, value, &error) : std::nullopt;
  if (!blob) {
    cryptoLogError("VexaKeystore.store", "cannot encrypt the value of " + keyName + "; its entry is removed");
    // Dropping the old entry keeps a later load from returning an outdated value after a failed
    // replacement.
    UserDefaults::standard().removeObject(name);
    return false;
  }
  UserDefaults::standard().set(std::move(*blob), name);
  if (!UserDefaults::standard().synchronize()) {
    cryptoLogError("VexaKeystore.store",
                   "the user defaults cannot be written; the value of " + keyName + " is not kept past this run");
    return false;
  }
  return true;
}

std::optional<Data> VexaKeystore::loadAsData(const std::string& keyName) {
  std::optional<Data> blob = UserDefaults::standard().data(storageKey(keyName));
  if (!blob) return std::nullopt;
  return decryptWithDeviceKey(*blob, "VexaKeystore.load");
}

std::optional<std::string> VexaKeystore::currentOTP() {
  // The same otpEncrypted entry serves both keys: the RSA helper opens it with OAEP, the code
  // below with the store's ECIES algorithm. The branch must therefore match the key the code was
  // encrypted for.
  if (UserDefaults::standard().boolValue("isUsingRecovery") || !isSendEcKeyToServer)
    return VexaRSAHelper::shared()->calculateOTP();
  std::optional<std::string> encoded = UserDefaults::standard().string("otpEncrypted");
  if (!encoded) return std::nullopt;
  std::optional<Data> blob = dataFromBase64(*encoded, Base64DecodingOptions::none);
  if (!blob) {
    cryptoLogError("VexaKeystore.currentOTP", "otpEncrypted is not Base64");
    return std::nullopt;
  }
  std::optional<Data> plain = decryptWithDeviceKey(*blob, "VexaKeystore.currentOTP");
  if (!plain) return std::nullopt;
  std::optional<std::string> code = stringFromData(*plain, StringEncoding::utf8);
  CC::wipe(*plain);
  return code;
}

VexaKeystore::ActivationProof VexaKeystore::signActivationChallenge(const VexaAuthData& authData) {
  if (!isSendEcKeyToServer) return VexaRSAHelper::shared()->calculateNonUsingRecoveryCode(authData);
  auto helper = VexaECDSAHelper::shared();
  ActivationProof proof;
  // A failed signature leaves this field empty while the other two are still filled in, so the
  // caller must check each field.
  if (auto signature = helper->sign(authData).signature) proof.signature = base64EncodedString(*signature);
  proof.publicKey = helper->exportPublicKey();
  proof.privateKey = helper->deviceKey();
  if (!proof.publicKey) cryptoLogError("VexaKeystore.signActivationChallenge", "no EC public key");
  return proof;
}
