/*
 * Wraps OpenSSL for the service's device keys, one-time codes, passwords and signed tokens. Keys
 * arrive as DER or Base64, become a reference-counted PublicKey, and are then used to verify a
 * challenge answer or to encrypt for the device. The Base64 pair underlies the key, token and JWS
 * handling. Failures come back as an empty optional, a null key, false or an empty string, and no
 * state is kept between calls.
 */
#include "service/DeviceCrypto.h"

#include "service/SigV4.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

namespace standin {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Ties the key to EVP_PKEY_free, so the last PublicKey copy releases it. The raw pointer must not
// be freed elsewhere after this.
PublicKey own(EVP_PKEY* key) { return PublicKey(key, EVP_PKEY_free); }

// Reads two digits per byte, so "0aff" gives 0x0a, 0xff. An odd length has no whole last byte and
// gives nothing.
std::optional<Bytes> fromHex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  Bytes out;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(std::string(text.substr(i, 2)).c_str(), "%2x", &value) != 1) return std::nullopt;
    out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

Bytes sha256(const Bytes& data) {
  Bytes out(32);
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

// Builds point || ciphertext || tag for a P-256 recipient. GCM keeps the plaintext's length, so a
// 6-byte code gives 65 + 6 + 16 = 87 bytes. A fresh ephemeral key per call makes the output differ
// even for equal plaintexts.
std::optional<Bytes> eciesEncrypt(EVP_PKEY* recipient, const Bytes& plaintext) {
  EVP_PKEY* ephemeral = EVP_EC_gen("P-256");
  if (!ephemeral) return std::nullopt;
  std::optional<Bytes> result;
  Bytes point(65);
  size_t pointLength = 0;
  EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(ephemeral, nullptr);
  Bytes shared(32);
  size_t sharedLength = shared.size();
  // The chain stops at the first failing step, leaving result empty, and the cleanup below runs
  // either way. A recipient on another curve fails at set_peer.
  if (EVP_PKEY_get_octet_string_param(ephemeral, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point.data(), point.size(),
                                      &pointLength) == 1 &&
      pointLength == 65 && derive && EVP_PKEY_derive_init(derive) == 1 &&
      EVP_PKEY_CTX_set_ecdh_cofactor_mode(derive, 1) == 1 && EVP_PKEY_derive_set_peer(derive, recipient) == 1 &&
      EVP_PKEY_derive(derive, shared.data(), &sharedLength) == 1) {
    // X9.63 KDF with SHA-256: one block of Z || counter 1 || shared info gives the 32 bytes.
    Bytes block = shared;
    // The counter is four big-endian bytes. The hashed block is 32 + 4 + 65 = 101 bytes, and of
    // the 32-byte digest the first 16 are the AES key and the last 16 the IV.
    block.insert(block.end(), {0, 0, 0, 1});
    block.insert(block.end(), point.begin(), point.end());
    Bytes keyAndIV = sha256(block);
    OPENSSL_cleanse(block.data(), block.size());
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    Bytes out = point;
    out.resize(65 + plaintext.size() + 16);
    int length = 0, finalLength = 0;
    // The cipher is initialised in two steps because GCM expects a 12-byte IV by default. The
    // length has to be set to 16 before the key and IV are handed over.
    if (cipher && EVP_EncryptInit_ex(cipher, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, 16, nullptr) == 1 &&
        EVP_EncryptInit_ex(cipher, nullptr, nullptr, keyAndIV.data(), keyAndIV.data() + 16) == 1 &&
        EVP_EncryptUpdate(cipher, out.data() + 65, &length, plaintext.data(), static_cast<int>(plaintext.size())) ==
            1 &&
        EVP_EncryptFinal_ex(cipher, out.data() + 65 + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 65 + plaintext.size()) == 1)
      result = std::move(out);
    EVP_CIPHER_CTX_free(cipher);
    OPENSSL_cleanse(keyAndIV.data(), keyAndIV.size());
  }
  OPENSSL_cleanse(shared.data(), shared.size());
  EVP_PKEY_CTX_free(derive);
  EVP_PKEY_free(ephemeral);
  return result;
}

/// Base64url without padding, as a JWS carries its parts.
std::optional<Bytes> unbase64url(std::string_view text) {
  // Four characters carry three bytes, so a remainder of 2 or 3 is a short last group, while a
  // remainder of 1 holds too few bits for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string standard(text);
  for (auto& c : standard) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (c == '+' || c == '/' || c == '=')
      return std::nullopt;
  }
  // Restores the padding unbase64() requires: 43 characters get (4 - 3) % 4 = 1 sign. The outer %
  // 4 keeps a length of 44 from gaining four.
  standard.append((4 - standard.size() % 4) % 4, '=');
  return unbase64(standard);
}

/// The raw r || s of a JWS as the DER ECDSA-Sig-Value OpenSSL verifies.
std::optional<Bytes> derFromRawSignature(const Bytes& raw) {
  // r and s are 32 bytes each for P-256. DER drops leading zeros and may add a sign byte, so its
  // length varies and cannot be assumed.
  if (raw.size() != 64) return std::nullopt;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(raw.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(raw.data() + 32, 32, nullptr);
  std::optional<Bytes> out;
  if (sig && r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
    r = s = nullptr;  // owned by sig now
    unsigned char* der = nullptr;
    int length = i2d_ECDSA_SIG(sig, &der);
    if (length > 0) out = Bytes(der, der + length);
    OPENSSL_free(der);
  }
  // If set0 failed, r and s still belong to this function and are freed here. After success they
  // are null, which BN_free ignores, so sig alone frees them.
  BN_free(r);
  BN_free(s);
  ECDSA_SIG_free(sig);
  return out;
}

}  // namespace

// Packs three bytes into 24 bits and emits four 6-bit digits. A single byte 0x4D becomes n =
// 0x4D0000, digits 19 and 16, hence "TQ==".
std::string base64(const Bytes& bytes) {
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size, since size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
  }
  if (bytes.size() - i == 1) {
    uint32_t n = bytes[i] << 16;
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

// Reverses base64() one group of four at a time; empty text gives empty bytes, not a failure.
std::optional<Bytes> unbase64(std::string_view text) {
  if (text.size() % 4) return std::nullopt;
  Bytes out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t n = 0;
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      int value;
      // Padding counts only in the last two places of the final group. "TQ==" has pad 2 and yields
      // one byte.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        value = 0;
        ++pad;
      } else {
        // Once a "=" has been seen nothing else may follow it, so "TQ=A" is refused.
        if (pad) return std::nullopt;
        // strchr also matches the terminating zero of kAlphabet, so a zero character in the input
        // is ruled out first.
        const char* found = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!found) return std::nullopt;
        value = static_cast<int>(found - kAlphabet);
      }
      n = (n << 6) | static_cast<uint32_t>(value);
    }
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

Bytes randomBytes(size_t count) {
  Bytes out(count);
  if (count) RAND_bytes(out.data(), static_cast<int>(count));
  return out;
}

// A random (version 4) UUID in upper case, as the service writes its identifiers.
std::string newUUID() {
  Bytes bytes = randomBytes(16);
  // The high four bits hold the version, so 0xAB becomes 0x4B; on the next line the top two bits
  // are set to the variant 10, so 0xFF becomes 0xBF.
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  std::string out;
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    out += hex;
  }
  return out;
}

// 32 bytes encode to 44 characters ending in one "=", so a token is 43 characters long and fits in
// URLs and JWS parts unescaped.
std::string newToken() {
  std::string text = base64(randomBytes(32));
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Tries the three encodings in turn and returns null if none fits. The decoder moves cursor past
// what it read, so comparing it with the end refuses input with trailing bytes.
PublicKey parsePublicKey(const Bytes& der) {
  const unsigned char* cursor = der.data();
  if (EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size()));
      key && cursor == der.data() + der.size())
    return own(key);
  else if (key)
    EVP_PKEY_free(key);
  if (der.size() == 65 && der[0] == 0x04) {
    // The bare uncompressed P-256 point, the platform's external form of an EC public key.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    char group[] = "prime256v1";
    // The const_cast is there because the constructor takes a non-const pointer; the array is just
    // read while the key is built, and der outlives that.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<uint8_t*>(der.data()), der.size()),
        OSSL_PARAM_construct_end()};
    bool ok = context && EVP_PKEY_fromdata_init(context) == 1 &&
              EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_PKEY_CTX_free(context);
    if (ok) return own(key);
    EVP_PKEY_free(key);
    return nullptr;
  }
  // The first attempt may have moved cursor, so it goes back to the start before the PKCS#1
  // attempt.
  cursor = der.data();
  if (EVP_PKEY* key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size()));
      key && cursor == der.data() + der.size())
    return own(key);
  else if (key)
    EVP_PKEY_free(key);
  return nullptr;
}

PublicKey parsePublicKey(std::string_view base64Text) {
  auto der = unbase64(base64Text);
  if (!der) return nullptr;
  return parsePublicKey(*der);
}

std::optional<std::string> digestNameForOID(std::string_view oid) {
  if (oid == "1.3.14.3.2.26") return "SHA1";
  if (oid == "2.16.840.1.101.3.4.2.1") return "SHA256";
  if (oid == "2.16.840.1.101.3.4.2.2") return "SHA384";
  if (oid == "2.16.840.1.101.3.4.2.3") return "SHA512";
  if (oid == "2.16.840.1.101.3.4.2.4") return "SHA224";
  return std::nullopt;
}

// The OID must be a known one for EC keys as well, although their branch does not hash with it.
// Key types other than RSA and EC give false.
bool verifyChallengeSignature(const PublicKey& key, std::string_view hashOID, bool pss, const Bytes& challenge,
                              const Bytes& signature) {
  if (!key || signature.empty()) return false;
  auto digestName = digestNameForOID(hashOID);
  if (!digestName) return false;
  const EVP_MD* md = EVP_get_digestbyname(digestName->c_str());
  if (!md) return false;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
  if (!context) return false;
  bool ok = false;
  if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The padding mode is set before the salt length and MGF1 digest, because OpenSSL accepts
    // those two for PSS padding alone.
    if (EVP_Digest(challenge.data(), challenge.size(), digest, &length, md, nullptr) == 1 &&
        EVP_PKEY_verify_init(context) == 1 && EVP_PKEY_CTX_set_signature_md(context, md) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING) == 1 &&
        (!pss || (EVP_PKEY_CTX_set_rsa_pss_saltlen(context, RSA_PSS_SALTLEN_DIGEST) == 1 &&
                  EVP_PKEY_CTX_set_rsa_mgf1_md(context, md) == 1)))
      ok = EVP_PKEY_verify(context, signature.data(), signature.size(), digest, length) == 1;
  } else if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) {
    // No digest is set, so the challenge bytes go to ECDSA as they are. Hashing them here would
    // break every EC device that signs the decoded challenge directly.
    if (EVP_PKEY_verify_init(context) == 1)
      ok = EVP_PKEY_verify(context, signature.data(), signature.size(), challenge.data(), challenge.size()) == 1;
  }
  EVP_PKEY_CTX_free(context);
  return ok;
}

// An EC key takes the ECIES path and any other key is tried with OAEP. OAEP with SHA-256 costs 66
// bytes, so a 2048-bit RSA key carries at most 256 - 66 = 190 bytes; longer plaintext gives
// nothing.
std::optional<Bytes> encryptForDevice(const PublicKey& key, const Bytes& plaintext) {
  if (!key) return std::nullopt;
  if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) return eciesEncrypt(key.get(), plaintext);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
  std::optional<Bytes> result;
  size_t length = 0;
  if (context && EVP_PKEY_encrypt_init(context) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
      EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) == 1 &&
      EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) == 1 &&
      EVP_PKEY_encrypt(context, nullptr, &length, plaintext.data(), plaintext.size()) == 1) {
    // The first encrypt call, with a null output, reports the largest size needed; the second
    // writes the data and sets the actual length, to which the buffer is cut.
    Bytes out(length);
    if (EVP_PKEY_encrypt(context, out.data(), &length, plaintext.data(), plaintext.size()) == 1) {
      out.resize(length);
      result = std::move(out);
    }
  }
  EVP_PKEY_CTX_free(context);
  return result;
}

// The order of the hashes changes the code, so both sides must concatenate alike. A digest
// starting 1A 2B 3C 4D reads "1A2B-3C4D".
std::string verificationCode(const std::vector<Bytes>& hashes) {
  Bytes all;
  for (auto& hash : hashes) all.insert(all.end(), hash.begin(), hash.end());
  Bytes digest = sha256(all);
  char out[16];
  std::snprintf(out, sizeof out, "%02X%02X-%02X%02X", digest[0], digest[1], digest[2], digest[3]);
  return out;
}

// The iteration count and key length are not stored with the hash. Changing them here without
// checkPassword(), or at all once hashes exist, makes stored passwords stop matching.
std::string hashPassword(std::string_view password) {
  Bytes salt = randomBytes(16);
  unsigned char key[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    10000, EVP_sha256(), sizeof key, key);
  return hex(salt.data(), salt.size()) + "$" + hex(key, sizeof key);
}

// Derives the key again from the stored salt and compares the hex forms. Text without "$" or with
// an unreadable salt is a mismatch, not an error.
bool checkPassword(std::string_view password, std::string_view stored) {
  size_t dollar = stored.find('$');
  if (dollar == std::string_view::npos) return false;
  auto salt = fromHex(stored.substr(0, dollar));
  if (!salt) return false;
  unsigned char key[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt->data(), static_cast<int>(salt->size()),
                    10000, EVP_sha256(), sizeof key, key);
  return constantTimeEquals(hex(key, sizeof key), stored.substr(dollar + 1));
}

std::optional<std::string> verifyES256Token(std::string_view token, std::string_view publicKeyPEM) {
  const size_t first = token.find('.');
  // When there is no first dot the search is skipped, because first + 1 would wrap to 0.
  const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required, so a token with two or four parts is refused.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto header = unbase64url(token.substr(0, first));
  auto payload = unbase64url(token.substr(first + 1, second - first - 1));
  auto rawSignature = unbase64url(token.substr(second + 1));
  if (!header || !payload || !rawSignature) return std::nullopt;
  // With exceptions off, bad JSON comes back as a discarded value, which is_object() reports as
  // false.
  auto headerJSON = nlohmann::json::parse(header->begin(), header->end(), nullptr, /*allow_exceptions=*/false);
  if (!headerJSON.is_object()) return std::nullopt;
  auto alg = headerJSON.find("alg");
  // The algorithm is fixed here, not chosen by the token, so "none" or "HS256" ends before any key
  // is used.
  if (alg == headerJSON.end() || !alg->is_string() || alg->get<std::string>() != "ES256") return std::nullopt;
  auto der = derFromRawSignature(*rawSignature);
  if (!der) return std::nullopt;

  // The BIO reads straight from publicKeyPEM without copying, so that text must stay alive until
  // the BIO is freed.
  BIO* bio = BIO_new_mem_buf(publicKeyPEM.data(), static_cast<int>(publicKeyPEM.size()));
  PublicKey key = bio ? own(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr)) : nullptr;
  BIO_free(bio);
  if (!key || !key.get() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) return std::nullopt;
  // The signature covers the encoded "header.payload" text, middle dot included, so the original
  // characters are verified and not the decoded parts.
  const std::string_view signingInput = token.substr(0, second);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
            EVP_DigestVerify(context, der->data(), der->size(),
                             reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) == 1;
  EVP_MD_CTX_free(context);
  if (!ok) return std::nullopt;
  return std::string(payload->begin(), payload->end());
}

}  // namespace standin

namespace standin {

namespace {

// Returns an empty string when writing fails. The null cipher means a private key is written
// without a passphrase.
std::string pemOf(EVP_PKEY* key, bool privatePart) {
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  const int written = !bio          ? 0
                      : privatePart ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                                    : PEM_write_bio_PUBKEY(bio, key);
  if (written == 1) {
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied into pem before the BIO is freed.
    long length = BIO_get_mem_data(bio, &data);
    pem.assign(data, static_cast<size_t>(length));
  }
  BIO_free(bio);
  return pem;
}

}  // namespace

// Gives an empty string when the key cannot be made, so callers check for that before storing it.
std::string newEvidenceKeyPEM() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  std::string pem = key ? pemOf(key, /*privatePart=*/true) : std::string();
  EVP_PKEY_free(key);
  return pem;
}

std::optional<std::string> evidencePublicKeyPEM(std::string_view privateKeyPEM) {
  BIO* bio = BIO_new_mem_buf(privateKeyPEM.data(), static_cast<int>(privateKeyPEM.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  std::optional<std::string> pem;
  if (key && EVP_PKEY_is_a(key, "EC")) pem = pemOf(key, /*privatePart=*/false);
  EVP_PKEY_free(key);
  // pemOf() reports failure as an empty string; this turns it into the empty optional that callers
  // test for.
  if (pem && pem->empty()) return std::nullopt;
  return pem;
}

}  // namespace standin
