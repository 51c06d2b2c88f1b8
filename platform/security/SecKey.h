#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/security/SecBase.h"

#include <memory>
#include <optional>
#include <string>

enum class SecKeyType { rsa, ecSECPrimeRandom };
enum class SecKeyClass { publicKey, privateKey };
/// Where a private key lives. `secureEnclave` keys are EC P-256 and never leave this layer:
/// callers hold a reference and ask it to sign or decrypt; exporting one fails.
enum class SecAttrTokenID { none, secureEnclave };
enum class SecAttrAccessible {
  whenUnlocked,
  whenUnlockedThisDeviceOnly,
  afterFirstUnlock,
  afterFirstUnlockThisDeviceOnly,
  whenPasscodeSetThisDeviceOnly,
};
enum class SecKeyOperationType { sign, verify, encrypt, decrypt };

enum class SecKeyAlgorithm {
  rsaSignatureDigestPKCS1v15SHA1,
  rsaSignatureDigestPKCS1v15SHA224,
  rsaSignatureDigestPKCS1v15SHA256,
  rsaSignatureDigestPKCS1v15SHA384,
  rsaSignatureDigestPKCS1v15SHA512,
  rsaSignatureMessagePKCS1v15SHA1,
  rsaSignatureMessagePKCS1v15SHA224,
  rsaSignatureMessagePKCS1v15SHA256,
  rsaSignatureMessagePKCS1v15SHA384,
  rsaSignatureMessagePKCS1v15SHA512,
  // PSS: salt as long as the digest, MGF1 with the same hash.
  rsaSignatureDigestPSSSHA1,
  rsaSignatureDigestPSSSHA224,
  rsaSignatureDigestPSSSHA256,
  rsaSignatureDigestPSSSHA384,
  rsaSignatureDigestPSSSHA512,
  rsaSignatureMessagePSSSHA1,
  rsaSignatureMessagePSSSHA224,
  rsaSignatureMessagePSSSHA256,
  rsaSignatureMessagePSSSHA384,
  rsaSignatureMessagePSSSHA512,
  // The input is taken as the digest, whatever its length; the signature is a DER ECDSA-Sig-Value.
  ecdsaSignatureDigestX962,
  ecdsaSignatureDigestX962SHA1,
  ecdsaSignatureDigestX962SHA224,
  ecdsaSignatureDigestX962SHA256,
  ecdsaSignatureDigestX962SHA384,
  ecdsaSignatureDigestX962SHA512,
  ecdsaSignatureMessageX962SHA1,
  ecdsaSignatureMessageX962SHA224,
  ecdsaSignatureMessageX962SHA256,
  ecdsaSignatureMessageX962SHA384,
  ecdsaSignatureMessageX962SHA512,
  rsaEncryptionPKCS1,
  // OAEP with MGF1 over the same hash and an empty label.
  rsaEncryptionOAEPSHA1,
  rsaEncryptionOAEPSHA224,
  rsaEncryptionOAEPSHA256,
  rsaEncryptionOAEPSHA384,
  rsaEncryptionOAEPSHA512,
  // ECIES: ephemeral key, ECDH (cofactor or standard), ANSI X9.63 KDF over SHA-256 with the
  // ephemeral point (uncompressed) as shared info, AES-GCM (128-bit key up to P-256, else 256)
  // with no additional data; output = ephemeral point || ciphertext || 16-byte tag. The
  // variable-IV forms take a 16-byte IV from the KDF after the key; the others use 16 zero bytes.
  eciesEncryptionStandardX963SHA256AESGCM,
  eciesEncryptionCofactorX963SHA256AESGCM,
  eciesEncryptionStandardVariableIVX963SHA256AESGCM,
  eciesEncryptionCofactorVariableIVX963SHA256AESGCM,
};

/// The attributes of a key: what to make (`SecKeyCreateRandomKey`), how to read bytes
/// (`SecKeyCreateWithData`, which needs `keyType` and `keyClass`) and what a key reports.
struct SecKeyAttributes {
  SecKeyType keyType = SecKeyType::rsa;
  int keySizeInBits = 2048;  // RSA 1024..4096; EC 256, 384 or 521
  std::optional<SecKeyClass> keyClass;
  SecAttrTokenID tokenID = SecAttrTokenID::none;
  bool isPermanent = false;  // also store the private key in the keychain
  Data applicationTag;
  std::optional<std::string> label;
  Data applicationLabel;  // reported: SHA-1 of the public key's bytes
  SecAttrAccessible accessible = SecAttrAccessible::whenUnlocked;
};

/// An RSA or EC key. Immutable once made; safe to use from several threads.
class SecKey {
 public:
  struct Impl;
  explicit SecKey(std::unique_ptr<Impl> impl);
  ~SecKey();
  SecKey(const SecKey&) = delete;
  SecKey& operator=(const SecKey&) = delete;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

using SecKeyRef = std::shared_ptr<SecKey>;

/// RSA (e = 65537) or EC private key. With `isPermanent` it is also added to the keychain under
/// its tag (a second key under the same tag is another item, as keys differ by their application
/// label); a secure-enclave key must be EC 256. Null and an error on failure.
SecKeyRef SecKeyCreateRandomKey(const SecKeyAttributes& parameters, std::optional<NSError>* error);
/// The public half of a public or private key; null for a null key.
SecKeyRef SecKeyCopyPublicKey(const SecKeyRef& key);
/// RSA public: PKCS#1 RSAPublicKey DER; RSA private: PKCS#1 RSAPrivateKey DER;
/// EC public: 04 || X || Y; EC private: 04 || X || Y || K. Fails for a secure-enclave key.
std::optional<Data> SecKeyCopyExternalRepresentation(const SecKeyRef& key, std::optional<NSError>* error);
/// The key from its external representation; public keys are also read from SubjectPublicKeyInfo
/// DER, the form a peer usually sends.
SecKeyRef SecKeyCreateWithData(const Data& keyData, const SecKeyAttributes& attributes, std::optional<NSError>* error);
SecKeyAttributes SecKeyCopyAttributes(const SecKeyRef& key);
/// RSA: the modulus length in bytes; EC: the longest DER signature; 0 for a null key.
size_t SecKeyGetBlockSize(const SecKeyRef& key);
bool SecKeyIsAlgorithmSupported(const SecKeyRef& key, SecKeyOperationType operation, SecKeyAlgorithm algorithm);

/// Each gives nothing (or false) and an error, never an abort: wrong key class or type for the
/// algorithm (errSecParam / errSecUnsupportedAlgorithm), a digest of the wrong length for the
/// RSA digest forms, data too long for the key, undecryptable or unauthentic input (errSecDecode),
/// a signature that does not verify (errSecVerifyFailed).
std::optional<Data> SecKeyCreateSignature(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& dataToSign,
                                          std::optional<NSError>* error);
bool SecKeyVerifySignature(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& signedData,
                           const Data& signature, std::optional<NSError>* error);
std::optional<Data> SecKeyCreateEncryptedData(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& plaintext,
                                              std::optional<NSError>* error);
std::optional<Data> SecKeyCreateDecryptedData(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& ciphertext,
                                              std::optional<NSError>* error);
