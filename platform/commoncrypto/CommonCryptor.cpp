/*
 * Offers one-shot AES encryption and decryption on top of OpenSSL's EVP interface. One path
 * handles CBC and ECB with optional padding; the other handles GCM, where both public functions
 * share a single helper. Each call checks its arguments, creates its own cipher context, feeds the
 * data, finalises and maps the outcome to a status code, so no state is kept between calls.
 */
#include "platform/commoncrypto/CommonCryptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace {

// Lets a unique_ptr own the context, so each early return below frees it along with the key
// material inside.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The key length in bytes selects AES-128, 192 or 256. Another length gives null, which CCCrypt
// reports as a parameter error.
const EVP_CIPHER* aesCipher(size_t keyLength, bool ecb) {
  switch (keyLength) {
    case kCCKeySizeAES128: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case kCCKeySizeAES192: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case kCCKeySizeAES256: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: return nullptr;
  }
}

const EVP_CIPHER* gcmCipher(size_t keyLength) {
  switch (keyLength) {
    case kCCKeySizeAES128: return EVP_aes_128_gcm();
    case kCCKeySizeAES192: return EVP_aes_192_gcm();
    case kCCKeySizeAES256: return EVP_aes_256_gcm();
    default: return nullptr;
  }
}

const unsigned char kEmpty[1] = {0};
// Replaces null with a pointer to a real byte, because EVP initialisation reads a null key or IV
// as "not supplied yet".
const unsigned char* bytes(const void* p) { return p ? static_cast<const unsigned char*>(p) : kEmpty; }

}  // namespace

CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, size_t keyLength,
                        const void* iv, const void* dataIn, size_t dataInLength, void* dataOut, size_t dataOutAvailable,
                        size_t* dataOutMoved) {
  // Zeroed before the checks, so that a failing call reports no output unless it sets the needed
  // size below.
  if (dataOutMoved) *dataOutMoved = 0;
  if ((op != kCCEncrypt && op != kCCDecrypt) || alg != kCCAlgorithmAES || !key || (!dataIn && dataInLength > 0))
    return kCCParamError;
  const bool ecb = (options & kCCOptionECBMode) != 0;
  const bool padding = (options & kCCOptionPKCS7Padding) != 0;
  const EVP_CIPHER* cipher = aesCipher(keyLength, ecb);
  if (!cipher) return kCCParamError;
  // Only padded encryption accepts a partial last block. Ciphertext is made of whole 16-byte
  // blocks, and without padding the plaintext must be too.
  if ((!padding || op == kCCDecrypt) && dataInLength % kCCBlockSizeAES128 != 0) return kCCAlignmentError;

  // Padding adds at least one byte, so a full block gains another: 20 bytes need 32, and 16 bytes
  // also need 32.
  const size_t needed =
      (op == kCCEncrypt && padding) ? (dataInLength / kCCBlockSizeAES128 + 1) * kCCBlockSizeAES128 : dataInLength;
  // Decrypted padded data is shorter than its input, but the platform asks room for all of it.
  if (dataOutAvailable < needed || (!dataOut && needed > 0)) {
    // Reports the required size, so the caller can allocate that much and try again.
    if (dataOutMoved) *dataOutMoved = needed;
    return kCCBufferTooSmall;
  }

  static const unsigned char zeroIV[kCCBlockSizeAES128] = {};
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return kCCMemoryFailure;
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, bytes(key), ecb ? nullptr : (iv ? bytes(iv) : zeroIV),
                        op == kCCEncrypt ? 1 : 0) != 1)
    return kCCUnspecifiedError;
  // OpenSSL pads by default, so the unpadded case has to turn it off explicitly, before any data
  // is processed.
  EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
  int written = 0;
  int finalWritten = 0;
  auto* out = static_cast<unsigned char*>(dataOut);
  if (dataInLength > 0 &&
      EVP_CipherUpdate(context.get(), out, &written, bytes(dataIn), static_cast<int>(dataInLength)) != 1)
    return kCCUnspecifiedError;
  // Writes the last block behind what the update produced. When decrypting, a failure here means
  // the padding did not check out, which is reported as a decode error.
  if (EVP_CipherFinal_ex(context.get(), out ? out + written : nullptr, &finalWritten) != 1)
    return op == kCCDecrypt ? kCCDecodeError : kCCUnspecifiedError;
  // The real length can be below the room asked for: 32 bytes of ciphertext holding 20 bytes of
  // text give 16 from the update and 4 from the final step.
  if (dataOutMoved) *dataOutMoved = static_cast<size_t>(written + finalWritten);
  return kCCSuccess;
}

namespace {

// Runs GCM in either direction. The output is as long as the input, so dataOut must have room for
// dataInLength bytes; the tag is written when encrypting and read when decrypting.
CCCryptorStatus gcm(bool encrypt, CCAlgorithm alg, const void* key, size_t keyLength, const void* iv, size_t ivLength,
                    const void* aData, size_t aDataLength, const void* dataIn, size_t dataInLength, void* dataOut,
                    void* tag, size_t tagLength) {
  const EVP_CIPHER* cipher = gcmCipher(keyLength);
  // An IV and a tag of 12 to 16 bytes are required, while the data and the additional data may
  // each be empty.
  if (alg != kCCAlgorithmAES || !cipher || !key || !iv || ivLength == 0 || !tag || tagLength < 12 || tagLength > 16 ||
      (!aData && aDataLength > 0) || (!dataIn && dataInLength > 0) || (!dataOut && dataInLength > 0))
    return kCCParamError;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return kCCMemoryFailure;
  const int direction = encrypt ? 1 : 0;
  // The order matters: the cipher is chosen first, then the IV length is set, and only then are
  // key and IV loaded, since the context must know how many IV bytes to read.
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, direction) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(ivLength), nullptr) != 1 ||
      EVP_CipherInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(iv), direction) != 1)
    return kCCUnspecifiedError;
  int written = 0;
  // A null output marks these bytes as additional data, which is authenticated but not encrypted.
  // They must go in before the message itself.
  if (aDataLength > 0 &&
      EVP_CipherUpdate(context.get(), nullptr, &written, bytes(aData), static_cast<int>(aDataLength)) != 1)
    return kCCUnspecifiedError;
  auto* out = static_cast<unsigned char*>(dataOut);
  if (dataInLength > 0 &&
      EVP_CipherUpdate(context.get(), out, &written, bytes(dataIn), static_cast<int>(dataInLength)) != 1)
    return kCCUnspecifiedError;
  // The expected tag has to be in place before the final step, which compares it with the computed
  // one.
  if (!encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagLength), tag) != 1)
    return kCCUnspecifiedError;
  // GCM has no leftover block to write at the end; the scratch buffer only gives the final call a
  // valid place to point to.
  unsigned char scratch[16];
  int finalWritten = 0;
  if (EVP_CipherFinal_ex(context.get(), scratch, &finalWritten) != 1) {
    // What was decrypted is not authentic: none of it may be used, so none of it stays.
    if (!encrypt && dataInLength > 0) OPENSSL_cleanse(out, dataInLength);
    return encrypt ? kCCUnspecifiedError : kCCDecodeError;
  }
  // The tag covers the whole message, so it can be fetched only after the final step.
  if (encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagLength), tag) != 1)
    return kCCUnspecifiedError;
  return kCCSuccess;
}

}  // namespace

CCCryptorStatus CCCryptorGCMOneshotEncrypt(CCAlgorithm alg, const void* key, size_t keyLength, const void* iv,
                                           size_t ivLength, const void* aData, size_t aDataLength, const void* dataIn,
                                           size_t dataInLength, void* cipherOut, void* tagOut, size_t tagLength) {
  return gcm(true, alg, key, keyLength, iv, ivLength, aData, aDataLength, dataIn, dataInLength, cipherOut, tagOut,
             tagLength);
}

CCCryptorStatus CCCryptorGCMOneshotDecrypt(CCAlgorithm alg, const void* key, size_t keyLength, const void* iv,
                                           size_t ivLength, const void* aData, size_t aDataLength, const void* dataIn,
                                           size_t dataInLength, void* dataOut, const void* tagIn, size_t tagLength) {
  // The shared helper takes a writable tag because encryption fills it in; when decrypting it is
  // only read, so the caller's const buffer stays unchanged.
  return gcm(false, alg, key, keyLength, iv, ivLength, aData, aDataLength, dataIn, dataInLength, dataOut,
             const_cast<void*>(tagIn), tagLength);
}
