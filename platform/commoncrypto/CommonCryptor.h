#pragma once

#include "platform/commoncrypto/CommonCryptoError.h"

#include <cstddef>
#include <cstdint>

using CCOperation = uint32_t;
using CCAlgorithm = uint32_t;
using CCOptions = uint32_t;

enum : CCOperation { kCCEncrypt = 0, kCCDecrypt = 1 };
enum : CCAlgorithm { kCCAlgorithmAES128 = 0, kCCAlgorithmAES = 0 };
enum : CCOptions { kCCOptionPKCS7Padding = 0x0001, kCCOptionECBMode = 0x0002 };
enum : size_t {
  kCCKeySizeAES128 = 16,
  kCCKeySizeAES192 = 24,
  kCCKeySizeAES256 = 32,
  kCCBlockSizeAES128 = 16,
};

/// One-shot AES: CBC (IV of one block; null means zeros) or ECB, with or without PKCS#7 padding.
/// kCCParamError for a bad key size or null buffers, kCCAlignmentError for unpadded input that
/// is not whole blocks, kCCBufferTooSmall (with the size needed in `dataOutMoved`) when the
/// output does not fit, kCCDecodeError for bad padding on decryption.
CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, size_t keyLength,
                        const void* iv, const void* dataIn, size_t dataInLength, void* dataOut, size_t dataOutAvailable,
                        size_t* dataOutMoved);

/// AES-GCM in one call. The ciphertext is as long as the plaintext; the tag is 12 to 16 bytes;
/// the IV is any non-empty length (12 is the usual). Decryption writes nothing usable and
/// returns kCCDecodeError when the tag does not authenticate the key, IV, data and ciphertext.
CCCryptorStatus CCCryptorGCMOneshotEncrypt(CCAlgorithm alg, const void* key, size_t keyLength, const void* iv,
                                           size_t ivLength, const void* aData, size_t aDataLength, const void* dataIn,
                                           size_t dataInLength, void* cipherOut, void* tagOut, size_t tagLength);
CCCryptorStatus CCCryptorGCMOneshotDecrypt(CCAlgorithm alg, const void* key, size_t keyLength, const void* iv,
                                           size_t ivLength, const void* aData, size_t aDataLength, const void* dataIn,
                                           size_t dataInLength, void* dataOut, const void* tagIn, size_t tagLength);
