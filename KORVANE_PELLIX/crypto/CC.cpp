/*
 * Wraps CommonCrypto's pointer and status calls in functions on `Data`, where a failed cipher,
 * derivation or random call becomes an empty optional. Each function sizes its output before the
 * call, since the library writes into the caller's buffer. CBC and ECB share the helper `aes256`,
 * and buffers that may hold plaintext are wiped on failure.
 */
#include "KORVANE_PELLIX/crypto/CC.h"

#include "platform/commoncrypto/CommonCryptor.h"
#include "platform/commoncrypto/CommonDigest.h"
#include "platform/commoncrypto/CommonHMAC.h"
#include "platform/commoncrypto/CommonKeyDerivation.h"
#include "platform/commoncrypto/CommonWipe.h"
#include "platform/security/SecRandom.h"

Data CC::digest(const Data& data, DigestAlgorithm algorithm) {
  const auto length = static_cast<CC_LONG>(data.size());
  Data out;
  // Each case sizes `out` to its own digest length first; a new algorithm needs its own case, or
  // the result would be empty.
  switch (algorithm) {
    case DigestAlgorithm::sha1:
      out.resize(CC_SHA1_DIGEST_LENGTH);
      CC_SHA1(data.data(), length, out.data());
      break;
    case DigestAlgorithm::sha224:
      out.resize(CC_SHA224_DIGEST_LENGTH);
      CC_SHA224(data.data(), length, out.data());
      break;
    case DigestAlgorithm::sha256:
      out.resize(CC_SHA256_DIGEST_LENGTH);
      CC_SHA256(data.data(), length, out.data());
      break;
    case DigestAlgorithm::sha384:
      out.resize(CC_SHA384_DIGEST_LENGTH);
      CC_SHA384(data.data(), length, out.data());
      break;
    case DigestAlgorithm::sha512:
      out.resize(CC_SHA512_DIGEST_LENGTH);
      CC_SHA512(data.data(), length, out.data());
      break;
  }
  return out;
}

std::optional<CC::DigestAlgorithm> CC::digestForOID(std::string_view oid) {
  // The match is on the exact text. The last arcs do not follow digest size: SHA-224 is 4, after
  // SHA-512's 3.
  if (oid == "1.3.14.3.2.26") return DigestAlgorithm::sha1;
  if (oid == "2.16.840.1.101.3.4.2.4") return DigestAlgorithm::sha224;
  if (oid == "2.16.840.1.101.3.4.2.1") return DigestAlgorithm::sha256;
  if (oid == "2.16.840.1.101.3.4.2.2") return DigestAlgorithm::sha384;
  if (oid == "2.16.840.1.101.3.4.2.3") return DigestAlgorithm::sha512;
  return std::nullopt;
}

Data CC::hmacSHA256(const Data& data, const Data& key) {
  Data out(CC_SHA256_DIGEST_LENGTH);
  // CCHmac takes the key first, this function the data first; both are `Data`, so swapped
  // arguments would still compile.
  CCHmac(kCCHmacAlgSHA256, key.data(), key.size(), data.data(), data.size(), out.data());
  return out;
}

std::optional<Data> CC::pbkdf2SHA256(const Data& password, const Data& salt, unsigned rounds, size_t length) {
  Data out(length);
  if (CCKeyDerivationPBKDF(kCCPBKDF2, reinterpret_cast<const char*>(password.data()), password.size(), salt.data(),
                           salt.size(), kCCPRFHmacAlgSHA256, rounds, out.data(), out.size()) != kCCSuccess)
    return std::nullopt;
  return out;
}

std::optional<Data> CC::gcmEncrypt(const Data& plaintext, const Data& key, const Data& iv) {
  // The tag goes right behind the ciphertext: 20 bytes of plaintext give 36, with the tag at
  // offset 20.
  Data out(plaintext.size() + 16);
  if (CCCryptorGCMOneshotEncrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                 plaintext.data(), plaintext.size(), out.data(), out.data() + plaintext.size(),
                                 16) != kCCSuccess)
    return std::nullopt;
  return out;
}

std::optional<Data> CC::gcmDecrypt(const Data& sealed, const Data& key, const Data& iv) {
  // Without this check the subtraction below would wrap around to a huge length.
  if (sealed.size() < 16) return std::nullopt;
  const size_t length = sealed.size() - 16;
  Data out(length);
  if (CCCryptorGCMOneshotDecrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                 sealed.data(), length, out.data(), sealed.data() + length, 16) != kCCSuccess) {
    // The buffer may already hold plaintext that failed authentication, so it is cleared before
    // release.
    CC::wipe(out);
    return std::nullopt;
  }
  return out;
}

namespace {

std::optional<Data> aes256(CC::Operation operation, CCOptions options, const Data& data, const Data& key,
                           const void* iv) {
  // CCCrypt would also accept 16- and 24-byte AES keys; this check holds both modes to 256 bits.
  if (key.size() != kCCKeySizeAES256) return std::nullopt;
  // One spare block leaves room for PKCS#7, which adds a full block to input that is already
  // whole: 16 bytes encrypt to 32.
  Data out(data.size() + kCCBlockSizeAES128);
  size_t moved = 0;
  const CCCryptorStatus status =
      CCCrypt(operation == CC::Operation::encrypt ? kCCEncrypt : kCCDecrypt, kCCAlgorithmAES, options, key.data(),
              key.size(), iv, data.data(), data.size(), out.data(), out.size(), &moved);
  if (status != kCCSuccess) {
    CC::wipe(out);
    return std::nullopt;
  }
  // Shrinking a vector does not clear what it cuts off. Decrypting 32 CBC bytes that held 20 gives
  // `moved` 20 in a 48-byte buffer, so 28 bytes are zeroed first.
  CCWipe(out.data() + moved, out.size() - moved);  // padding of a decryption
  out.resize(moved);
  return out;
}

}  // namespace

std::optional<Data> CC::aes256CBC(Operation operation, const Data& data, const Data& key, const Data& iv) {
  // CCCrypt gets the IV as a bare pointer without a length and would read past a shorter one.
  if (iv.size() != kCCBlockSizeAES128) return std::nullopt;
  return aes256(operation, kCCOptionPKCS7Padding, data, key, iv.data());
}

std::optional<Data> CC::aes256ECB(Operation operation, const Data& data, const Data& key) {
  // ECB uses no IV, hence the null; without the padding option, input that is not a multiple of 16
  // bytes makes CCCrypt fail.
  return aes256(operation, kCCOptionECBMode, data, key, nullptr);
}

std::optional<Data> CC::randomBytes(size_t count) {
  Data out(count);
  // A failure must not return `out`, whose zeros could pass for random bytes.
  if (SecRandomCopyBytes(kSecRandomDefault, count, out.data()) != 0) return std::nullopt;
  return out;
}

// The length is kept, so a wiped buffer holds zeros but is not empty.
void CC::wipe(Data& bytes) { CCWipe(bytes.data(), bytes.size()); }

void CC::wipe(std::string& text) { CCWipe(text.data(), text.size()); }
