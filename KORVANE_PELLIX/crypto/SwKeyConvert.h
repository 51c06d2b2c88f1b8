#pragma once

#include "platform/foundation/Data.h"
#include "platform/security/SecKey.h"

#include <optional>
#include <string>

/// Conversions between the key forms the platform speaks (PKCS#1, the EC point) and the
/// SubjectPublicKeyInfo the service receives.
struct SwKeyConvert {
  /// SEQUENCE { SEQUENCE { rsaEncryption, NULL }, BIT STRING { RSAPublicKey } }.
  [[nodiscard]] static Data publicKeyInfoFromPKCS1(const Data& rsaPublicKey);
  /// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING { 04 || X || Y } }.
  [[nodiscard]] static Data publicKeyInfoFromECPoint(const Data& point);
  /// The SubjectPublicKeyInfo of a key's public half; nothing for a null key or a curve other
  /// than P-256.
  [[nodiscard]] static std::optional<Data> publicKeyInfo(const SecKeyRef& key);
  /// Its standard Base64, without line breaks: the form the service receives.
  [[nodiscard]] static std::optional<std::string> exportPublicKey(const SecKeyRef& key);
  /// The RSA private key from its PKCS#1 RSAPrivateKey DER; null when it is not one.
  [[nodiscard]] static SecKeyRef rsaPrivateKeyFromPKCS1(const Data& der);
  /// The PKCS#1 RSAPrivateKey DER of an RSA private key; nothing for any other key.
  [[nodiscard]] static std::optional<Data> rsaPrivateKeyPKCS1(const SecKeyRef& key);
  /// The PKCS#1 RSAPublicKey inside an RSA SubjectPublicKeyInfo; nothing for any other bytes.
  [[nodiscard]] static std::optional<Data> pkcs1FromPublicKeyInfo(const Data& publicKeyInfo);
  /// A public key from the forms a peer sends: SubjectPublicKeyInfo (RSA or EC), PKCS#1
  /// RSAPublicKey, or an uncompressed EC point; null when the bytes are none of them.
  [[nodiscard]] static SecKeyRef publicKeyFromDER(const Data& der);
};
