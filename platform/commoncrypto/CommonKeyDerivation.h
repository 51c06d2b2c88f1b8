#pragma once

#include "platform/commoncrypto/CommonCryptoError.h"

#include <cstddef>
#include <cstdint>

using CCPBKDFAlgorithm = uint32_t;
using CCPseudoRandomAlgorithm = uint32_t;
enum : CCPBKDFAlgorithm { kCCPBKDF2 = 2 };
enum : CCPseudoRandomAlgorithm {
  kCCPRFHmacAlgSHA1 = 1,
  kCCPRFHmacAlgSHA224 = 2,
  kCCPRFHmacAlgSHA256 = 3,
  kCCPRFHmacAlgSHA384 = 4,
  kCCPRFHmacAlgSHA512 = 5,
};

/// PBKDF2 with the given HMAC. kCCParamError for an unknown algorithm or PRF, zero rounds, a
/// null or empty output, or null inputs with non-zero lengths.
int CCKeyDerivationPBKDF(CCPBKDFAlgorithm algorithm, const char* password, size_t passwordLength, const uint8_t* salt,
                         size_t saltLength, CCPseudoRandomAlgorithm prf, unsigned rounds, uint8_t* derivedKey,
                         size_t derivedKeyLength);
