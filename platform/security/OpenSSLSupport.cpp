/*
 * Wraps OpenSSL so that callers deal in byte buffers, optionals and owning pointers rather than
 * raw contexts. Sealing and opening mirror each other: both pick the cipher by key length, then
 * feed in the IV, the additional data and the text, with the tag last. What one writes, the other
 * accepts only under the same key, IV and additional data.
 */
#include "platform/security/OpenSSLSupport.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/hmac.h>

X509Ptr x509FromDer(const Data& der) {
  const unsigned char* cursor = der.data();
  X509Ptr parsed(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  // d2i_X509 moves the cursor past what it parsed, so a cursor short of the end means trailing
  // bytes, which are refused.
  if (!parsed || cursor != der.data() + der.size()) return nullptr;
  return parsed;
}

std::string takeOpenSSLError(const std::string& fallback) {
  // This takes the earliest error in the thread's queue; the later ones are dropped so that they
  // don't show up in another call's report.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return fallback + " (" + text + ")";
}

void wipe(Data& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

namespace {

const EVP_CIPHER* gcmFor(size_t keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
  }
}

constexpr int kTagLength = 16;

}  // namespace

std::optional<Data> aesGcmSeal(const Data& key, const Data& iv, const Data& aad, const Data& plaintext) {
  const EVP_CIPHER* cipher = gcmFor(key.size());
  EVPCipherCtxPtr context(EVP_CIPHER_CTX_new());
  if (!cipher || iv.empty() || !context) return std::nullopt;
  // The order matters: the cipher first, then the IV length, and only then the key and IV, which
  // are read by that length.
  if (EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data()) != 1)
    return std::nullopt;
  int written = 0;
  // A null output buffer marks the input as additional data: authenticated, but not part of the
  // result.
  if (!aad.empty() &&
      EVP_EncryptUpdate(context.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())) != 1)
    return std::nullopt;
  // GCM ciphertext is as long as its plaintext, so 5 bytes give 21, with the tag at offset 5.
  Data out(plaintext.size() + kTagLength);
  int length = 0;
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(context.get(), out.data(), &length, plaintext.data(), static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  int finalLength = 0;
  // The tag exists only once the final call has succeeded.
  if (EVP_EncryptFinal_ex(context.get(), out.data() + length, &finalLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, out.data() + plaintext.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<Data> aesGcmOpen(const Data& key, const Data& iv, const Data& aad, const Data& sealed) {
  const EVP_CIPHER* cipher = gcmFor(key.size());
  EVPCipherCtxPtr context(EVP_CIPHER_CTX_new());
  // The size check keeps the subtraction below from wrapping; exactly 16 bytes is a tag over empty
  // plaintext.
  if (!cipher || iv.empty() || !context || sealed.size() < kTagLength) return std::nullopt;
  const size_t cipherLength = sealed.size() - kTagLength;
  if (EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data()) != 1)
    return std::nullopt;
  int written = 0;
  if (!aad.empty() &&
      EVP_DecryptUpdate(context.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())) != 1)
    return std::nullopt;
  Data out(cipherLength);
  int length = 0;
  if (cipherLength > 0 &&
      EVP_DecryptUpdate(context.get(), out.data(), &length, sealed.data(), static_cast<int>(cipherLength)) != 1)
    return std::nullopt;
  Data tag(sealed.end() - kTagLength, sealed.end());
  int finalLength = 0;
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out.data() + length, &finalLength) != 1) {
    // The tag is compared only in the final call, so until then `out` holds unauthenticated
    // plaintext, which must not outlive a failure.
    wipe(out);
    return std::nullopt;
  }
  return out;
}

Data sha256(const Data& bytes) {
  Data out(32);
  // An empty buffer's data() may be null, so a real address goes in with length zero.
  static const unsigned char empty = 0;
  EVP_Digest(bytes.empty() ? &empty : bytes.data(), bytes.size(), out.data(), nullptr, EVP_sha256(), nullptr);
  return out;
}

Data hmacSha256(const Data& key, const Data& bytes) {
  Data out(32);
  unsigned int length = 0;
  static const unsigned char empty = 0;
  HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
       bytes.empty() ? &empty : bytes.data(), bytes.size(), out.data(), &length);
  return out;
}
