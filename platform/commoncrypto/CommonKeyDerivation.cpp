/*
 * Derives a key with OpenSSL's PBKDF2, turning the PRF code into a digest and the result into a
 * CommonCrypto status. Arguments are checked before any derivation starts, so a kCCParamError
 * leaves the output untouched.
 */
#include "platform/commoncrypto/CommonKeyDerivation.h"

#include <openssl/evp.h>

int CCKeyDerivationPBKDF(CCPBKDFAlgorithm algorithm, const char* password, size_t passwordLength, const uint8_t* salt,
                         size_t saltLength, CCPseudoRandomAlgorithm prf, unsigned rounds, uint8_t* derivedKey,
                         size_t derivedKeyLength) {
  const EVP_MD* md = nullptr;
  switch (prf) {
    case kCCPRFHmacAlgSHA1: md = EVP_sha1(); break;
    case kCCPRFHmacAlgSHA224: md = EVP_sha224(); break;
    case kCCPRFHmacAlgSHA256: md = EVP_sha256(); break;
    case kCCPRFHmacAlgSHA384: md = EVP_sha384(); break;
    case kCCPRFHmacAlgSHA512: md = EVP_sha512(); break;
    default: return kCCParamError;
  }
  if (algorithm != kCCPBKDF2 || rounds == 0 || !derivedKey || derivedKeyLength == 0 ||
      (!password && passwordLength > 0) || (!salt && saltLength > 0))
    return kCCParamError;
  // An empty password or salt is allowed. A null one of length zero is replaced by the address of
  // a static byte, so OpenSSL gets a real pointer with length 0.
  static const char empty = 0;
  static const uint8_t emptySalt = 0;
  return PKCS5_PBKDF2_HMAC(password ? password : &empty, static_cast<int>(passwordLength), salt ? salt : &emptySalt,
                           static_cast<int>(saltLength), static_cast<int>(rounds), md,
                           static_cast<int>(derivedKeyLength), derivedKey) == 1
             ? kCCSuccess
             : kCCUnspecifiedError;
}
