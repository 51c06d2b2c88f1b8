/*
 * Converts RSA and EC keys between platform key objects, their raw external bytes and
 * SubjectPublicKeyInfo DER. Outgoing public keys pass from publicKeyInfo to one of the two
 * builders, which put a fixed algorithm identifier before the raw bytes, and exportPublicKey adds
 * Base64. Incoming bytes are parsed by SecKeyCreateWithData, not by code here. Failure comes back
 * as a null key or an empty optional, without a log line.
 */
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"

#include "KORVANE_PELLIX/crypto/ASN1DEREncoder.h"
#include "platform/foundation/Data.h"

namespace {

// The DER of one element whose tag is `tag`: tag, definite length, content.
Data element(uint8_t tag, const Data& content) {
  Data out = ASN1DEREncoder::sequence(content);  // the sequence's length octets are the same
  out[0] = tag;
  return out;
}

// A 65-byte point gives 66 content bytes with the leading zero, so its element starts 03 42 00.
Data bitString(const Data& bytes) {
  Data content{0x00};  // no unused bits
  content.insert(content.end(), bytes.begin(), bytes.end());
  return element(0x03, content);
}

Data concat(std::initializer_list<Data> parts) {
  Data out;
  for (const Data& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Data kRSAEncryption = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
const Data kNull = {0x05, 0x00};
const Data kECPublicKey = {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
const Data kPrime256v1 = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

}  // namespace

Data SwKeyConvert::publicKeyInfoFromPKCS1(const Data& rsaPublicKey) {
  return ASN1DEREncoder::sequence(
      concat({ASN1DEREncoder::sequence(concat({kRSAEncryption, kNull})), bitString(rsaPublicKey)}));
}

// For a 65-byte point the identifier takes 2 + 9 + 10 = 21 bytes and the bit string 2 + 66 = 68,
// so the outer content is 89 (0x59) and the whole 91 bytes.
Data SwKeyConvert::publicKeyInfoFromECPoint(const Data& point) {
  return ASN1DEREncoder::sequence(
      concat({ASN1DEREncoder::sequence(concat({kECPublicKey, kPrime256v1})), bitString(point)}));
}

std::optional<Data> SwKeyConvert::publicKeyInfo(const SecKeyRef& key) {
  SecKeyRef publicKey = SecKeyCopyPublicKey(key);
  if (!publicKey) return std::nullopt;
  std::optional<Data> bytes = SecKeyCopyExternalRepresentation(publicKey, nullptr);
  if (!bytes) return std::nullopt;
  const SecKeyAttributes attributes = SecKeyCopyAttributes(publicKey);
  if (attributes.keyType == SecKeyType::rsa) return publicKeyInfoFromPKCS1(*bytes);
  // The EC builder writes the prime256v1 identifier whatever the point, so a key of another size
  // would be labelled with the wrong curve.
  if (attributes.keySizeInBits != 256) return std::nullopt;
  return publicKeyInfoFromECPoint(*bytes);
}

std::optional<std::string> SwKeyConvert::exportPublicKey(const SecKeyRef& key) {
  std::optional<Data> info = publicKeyInfo(key);
  if (!info) return std::nullopt;
  return base64EncodedString(*info);
}

SecKeyRef SwKeyConvert::rsaPrivateKeyFromPKCS1(const Data& der) {
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::rsa;
  attributes.keyClass = SecKeyClass::privateKey;
  return SecKeyCreateWithData(der, attributes, nullptr);
}

std::optional<Data> SwKeyConvert::rsaPrivateKeyPKCS1(const SecKeyRef& key) {
  const SecKeyAttributes attributes = SecKeyCopyAttributes(key);
  if (!key || attributes.keyType != SecKeyType::rsa || attributes.keyClass != SecKeyClass::privateKey)
    return std::nullopt;
  return SecKeyCopyExternalRepresentation(key, nullptr);
}

std::optional<Data> SwKeyConvert::pkcs1FromPublicKeyInfo(const Data& publicKeyInfo) {
  // Only the wrapped form: a bare PKCS#1 key is not a SubjectPublicKeyInfo.
  SecKeyRef key = publicKeyFromDER(publicKeyInfo);
  if (!key || SecKeyCopyAttributes(key).keyType != SecKeyType::rsa) return std::nullopt;
  // The external form of an RSA public key is its PKCS#1 bytes, so exporting the parsed key strips
  // the wrapper.
  std::optional<Data> pkcs1 = SecKeyCopyExternalRepresentation(key, nullptr);
  if (!pkcs1 || *pkcs1 == publicKeyInfo) return std::nullopt;
  return pkcs1;
}

SecKeyRef SwKeyConvert::publicKeyFromDER(const Data& der) {
  // The caller gives no key type, so RSA is tried first, then EC. The error is not collected, as a
  // failed RSA try is normal for an EC key.
  for (SecKeyType type : {SecKeyType::rsa, SecKeyType::ecSECPrimeRandom}) {
    SecKeyAttributes attributes;
    attributes.keyType = type;
    attributes.keyClass = SecKeyClass::publicKey;
    if (SecKeyRef key = SecKeyCreateWithData(der, attributes, nullptr)) return key;
  }
  return nullptr;
}
