/*
 * Computes an HMAC in one call by mapping the algorithm code to an OpenSSL digest and returning
 * early, with the output untouched, on bad arguments.
 */
#include "platform/commoncrypto/CommonHMAC.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

void CCHmac(CCHmacAlgorithm algorithm, const void* key, size_t keyLength, const void* data, size_t dataLength,
            void* macOut) {
  const EVP_MD* md = nullptr;
  switch (algorithm) {
    case kCCHmacAlgSHA1: md = EVP_sha1(); break;
    case kCCHmacAlgMD5: md = EVP_md5(); break;
    case kCCHmacAlgSHA256: md = EVP_sha256(); break;
    case kCCHmacAlgSHA384: md = EVP_sha384(); break;
    case kCCHmacAlgSHA512: md = EVP_sha512(); break;
    case kCCHmacAlgSHA224: md = EVP_sha224(); break;
    default: return;
  }
  if (!macOut || (!key && keyLength > 0) || (!data && dataLength > 0)) return;
  // An empty key must still reach HMAC as a non-null pointer, since OpenSSL reads a null key as a
  // request to reuse an earlier one.
  static const unsigned char empty = 0;
  HMAC(md, key ? key : &empty, static_cast<int>(keyLength), static_cast<const unsigned char*>(data ? data : &empty),
       dataLength, static_cast<unsigned char*>(macOut), nullptr);
}
