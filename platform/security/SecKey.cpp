/*
 * Makes, imports, exports and uses RSA and elliptic-curve keys on top of OpenSSL 3. Each public
 * operation first clears old errors, then checks its input; signing and encryption look the
 * algorithm up in one table that gives the scheme, hash and flags, and from there go to OpenSSL's
 * RSA or ECDSA calls or to the ECIES code here. Keys leave through makeSecKey, which fills in the
 * attributes that depend on the key material. Failures come back as an empty result plus an
 * optional NSError. A new permanent key is also put in the keychain before its caller sees it.
 */
#include "platform/security/SecKey.h"

#include "platform/security/SecItem.h"
#include "platform/security/SecKeyInternal.h"
#include "platform/security/SecRandom.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <array>
#include <cstring>

SecKey::SecKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here and not in the class, because destroying a unique_ptr needs the complete type of
// Impl, which the internal header supplies.
SecKey::~SecKey() = default;

namespace {

// The common failure exit: fills `error` when the caller passed one and returns `result`, which by
// default is the empty value of T (null key, nullopt or false). A description made with
// takeOpenSSLError is an argument, so it is built before the body runs and clears OpenSSL's queue.
template <class T>
T failWith(std::optional<NSError>* error, OSStatus code, std::string description, T result = T{}) {
  ERR_clear_error();
  if (error) {
    NSError made;
    made.domain = NSOSStatusErrorDomain;
    made.code = code;
    made.localizedDescription = std::move(description);
    *error = std::move(made);
  }
  return result;
}

/// Each call reports its own failure only: OpenSSL's queue may still hold errors of an earlier
/// call on this thread that failed on the way to a success (a key form tried before another).
void startOperation(std::optional<NSError>* error) {
  ERR_clear_error();
  // Success is reported by leaving `error` empty, so a value from an earlier call has to go first.
  if (error) error->reset();
}

SecKeyRef failKey(std::optional<NSError>* error, OSStatus code, std::string description) {
  return failWith<SecKeyRef>(error, code, std::move(description));
}
std::optional<Data> failData(std::optional<NSError>* error, OSStatus code, std::string description) {
  return failWith<std::optional<Data>>(error, code, std::move(description));
}

enum class Scheme { rsaPKCS1Sign, rsaPSSSign, ecdsaSign, rsaPKCS1Encrypt, rsaOAEP, ecies };

// One row of the algorithm table: everything the operations need to know about a SecKeyAlgorithm,
// so that they branch on these fields and not on the enumerators.
struct AlgorithmInfo {
  Scheme scheme;
  const EVP_MD* md = nullptr;  // the hash; null for ECDSA over a given digest of any length
  // False means the caller supplies a finished digest, whose length is then checked against `md`
  // if there is one.
  bool message = false;        // the input is hashed first
  // ECIES only: asks for cofactor Diffie-Hellman in ecdh.
  bool cofactor = false;
  // ECIES only: the IV is derived along with the key instead of being 16 zero bytes.
  bool variableIV = false;
};

// Maps an algorithm to its row. A new enumerator needs a case here; without one it falls to the
// last return and is treated as ECIES with a zero IV and no cofactor.
AlgorithmInfo info(SecKeyAlgorithm algorithm) {
  using A = SecKeyAlgorithm;
  switch (algorithm) {
    case A::rsaSignatureDigestPKCS1v15SHA1: return {Scheme::rsaPKCS1Sign, EVP_sha1()};
    case A::rsaSignatureDigestPKCS1v15SHA224: return {Scheme::rsaPKCS1Sign, EVP_sha224()};
    case A::rsaSignatureDigestPKCS1v15SHA256: return {Scheme::rsaPKCS1Sign, EVP_sha256()};
    case A::rsaSignatureDigestPKCS1v15SHA384: return {Scheme::rsaPKCS1Sign, EVP_sha384()};
    case A::rsaSignatureDigestPKCS1v15SHA512: return {Scheme::rsaPKCS1Sign, EVP_sha512()};
    case A::rsaSignatureMessagePKCS1v15SHA1: return {Scheme::rsaPKCS1Sign, EVP_sha1(), true};
    case A::rsaSignatureMessagePKCS1v15SHA224: return {Scheme::rsaPKCS1Sign, EVP_sha224(), true};
    case A::rsaSignatureMessagePKCS1v15SHA256: return {Scheme::rsaPKCS1Sign, EVP_sha256(), true};
    case A::rsaSignatureMessagePKCS1v15SHA384: return {Scheme::rsaPKCS1Sign, EVP_sha384(), true};
    case A::rsaSignatureMessagePKCS1v15SHA512: return {Scheme::rsaPKCS1Sign, EVP_sha512(), true};
    case A::rsaSignatureDigestPSSSHA1: return {Scheme::rsaPSSSign, EVP_sha1()};
    case A::rsaSignatureDigestPSSSHA224: return {Scheme::rsaPSSSign, EVP_sha224()};
    case A::rsaSignatureDigestPSSSHA256: return {Scheme::rsaPSSSign, EVP_sha256()};
    case A::rsaSignatureDigestPSSSHA384: return {Scheme::rsaPSSSign, EVP_sha384()};
    case A::rsaSignatureDigestPSSSHA512: return {Scheme::rsaPSSSign, EVP_sha512()};
    case A::rsaSignatureMessagePSSSHA1: return {Scheme::rsaPSSSign, EVP_sha1(), true};
    case A::rsaSignatureMessagePSSSHA224: return {Scheme::rsaPSSSign, EVP_sha224(), true};
    case A::rsaSignatureMessagePSSSHA256: return {Scheme::rsaPSSSign, EVP_sha256(), true};
    case A::rsaSignatureMessagePSSSHA384: return {Scheme::rsaPSSSign, EVP_sha384(), true};
    case A::rsaSignatureMessagePSSSHA512: return {Scheme::rsaPSSSign, EVP_sha512(), true};
    // The digest forms of ECDSA share one row. With a null hash, signing and verifying skip both
    // the digest-length check and the call that tells OpenSSL which hash was used.
    case A::ecdsaSignatureDigestX962:
    case A::ecdsaSignatureDigestX962SHA1:
    case A::ecdsaSignatureDigestX962SHA224:
    case A::ecdsaSignatureDigestX962SHA256:
    case A::ecdsaSignatureDigestX962SHA384:
    case A::ecdsaSignatureDigestX962SHA512: return {Scheme::ecdsaSign, nullptr};
    case A::ecdsaSignatureMessageX962SHA1: return {Scheme::ecdsaSign, EVP_sha1(), true};
    case A::ecdsaSignatureMessageX962SHA224: return {Scheme::ecdsaSign, EVP_sha224(), true};
    case A::ecdsaSignatureMessageX962SHA256: return {Scheme::ecdsaSign, EVP_sha256(), true};
    case A::ecdsaSignatureMessageX962SHA384: return {Scheme::ecdsaSign, EVP_sha384(), true};
    case A::ecdsaSignatureMessageX962SHA512: return {Scheme::ecdsaSign, EVP_sha512(), true};
    case A::rsaEncryptionPKCS1: return {Scheme::rsaPKCS1Encrypt};
    case A::rsaEncryptionOAEPSHA1: return {Scheme::rsaOAEP, EVP_sha1()};
    case A::rsaEncryptionOAEPSHA224: return {Scheme::rsaOAEP, EVP_sha224()};
    case A::rsaEncryptionOAEPSHA256: return {Scheme::rsaOAEP, EVP_sha256()};
    case A::rsaEncryptionOAEPSHA384: return {Scheme::rsaOAEP, EVP_sha384()};
    case A::rsaEncryptionOAEPSHA512: return {Scheme::rsaOAEP, EVP_sha512()};
    case A::eciesEncryptionStandardX963SHA256AESGCM: return {Scheme::ecies, EVP_sha256(), false, false, false};
    case A::eciesEncryptionCofactorX963SHA256AESGCM: return {Scheme::ecies, EVP_sha256(), false, true, false};
    case A::eciesEncryptionStandardVariableIVX963SHA256AESGCM: return {Scheme::ecies, EVP_sha256(), false, false, true};
    case A::eciesEncryptionCofactorVariableIVX963SHA256AESGCM: return {Scheme::ecies, EVP_sha256(), false, true, true};
  }
  return {Scheme::ecies};
}

// unsupported() compares this with the requested operation, so a signature scheme added to Scheme
// must be listed here too, or signing with it is refused.
bool isSignature(Scheme s) { return s == Scheme::rsaPKCS1Sign || s == Scheme::rsaPSSSign || s == Scheme::ecdsaSign; }
// Any scheme not named here counts as RSA, so a new elliptic-curve scheme must be added to the
// condition.
SecKeyType keyTypeFor(Scheme s) {
  return (s == Scheme::ecdsaSign || s == Scheme::ecies) ? SecKeyType::ecSECPrimeRandom : SecKeyType::rsa;
}

// Null is how callers learn that a size is not supported; they turn it into errSecParam before
// using the name.
const char* groupNameForBits(int bits) {
  switch (bits) {
    case 256: return "P-256";
    case 384: return "P-384";
    case 521: return "P-521";
    default: return nullptr;
  }
}

// Rounds up to whole bytes, which matters for P-521: (521 + 7) / 8 = 66, where plain division
// would give 65 and cut off the top bit.
size_t fieldBytes(int bits) { return static_cast<size_t>((bits + 7) / 8); }

// Runs one of OpenSSL's i2d encoders. Because `out` starts as null, the encoder allocates the
// buffer and this function owns it. An empty result means that encoding failed.
Data derOf(int (*encode)(const EVP_PKEY*, unsigned char**), const EVP_PKEY* pkey) {
  unsigned char* out = nullptr;
  const int length = encode(pkey, &out);
  if (length <= 0) return {};
  Data der(out, out + length);
  // The same helper encodes private keys, so the temporary buffer is wiped as it is freed and not
  // just released.
  OPENSSL_clear_free(out, static_cast<size_t>(length));
  return der;
}

// Reads the encoded public point in two steps: the first call only asks for the length, the second
// fills the buffer. Works on a private key as well, since that carries its public point. Empty on
// failure.
Data ecPublicPoint(const EVP_PKEY* pkey) {
  size_t length = 0;
  if (EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0, &length) != 1) return {};
  Data point(length);
  if (EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point.data(), length, &length) != 1)
    return {};
  point.resize(length);
  return point;
}

// The public half in its one canonical form: PKCS#1 DER for RSA, the bare point for EC. The
// application label is a hash of these bytes, so changing the form would change the label of every
// key and stored items would no longer be found by it.
Data publicRepresentation(const SecKey::Impl& key) {
  if (key.attributes.keyType == SecKeyType::rsa) return derOf(i2d_PublicKey, key.pkey.get());
  return ecPublicPoint(key.pkey.get());
}

// Builds an EC key from a raw point and, when `scalar` is not null, a private number; a null
// `scalar` makes a public key. Returns null for anything that does not form a valid key, so
// callers need no checks of their own on the curve equation.
EVPKeyPtr ecKeyFromParts(const char* group, const Data& point, const Data* scalar) {
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  if (!builder) return nullptr;
  BIGNUM* privateNumber = scalar ? BN_bin2bn(scalar->data(), static_cast<int>(scalar->size()), nullptr) : nullptr;
  EVPKeyPtr result;
  // The builder keeps pointers to the pushed values and copies them only in
  // OSSL_PARAM_BLD_to_param. The group name, the point and the private number must therefore stay
  // alive until that call, which is why the number is freed after this block.
  if (OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, group, 0) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) == 1 &&
      (!scalar || (privateNumber && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, privateNumber) == 1))) {
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* made = nullptr;
    if (params && context && EVP_PKEY_fromdata_init(context.get()) == 1 &&
        EVP_PKEY_fromdata(context.get(), &made, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) == 1)
      result.reset(made);
    OSSL_PARAM_free(params);
  }
  BN_clear_free(privateNumber);
  OSSL_PARAM_BLD_free(builder);
  if (!result) return nullptr;
  // A point off the curve, or a scalar that does not match the point, is not a key.
  EVPKeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, result.get(), nullptr));
  const int ok = scalar ? EVP_PKEY_pairwise_check(check.get()) : EVP_PKEY_public_check(check.get());
  if (!check || ok != 1) return nullptr;
  return result;
}

// The inverse of the uncompressed point size, 1 + 2 * fieldBytes(bits): 1 + 2 * 32 = 65, 1 + 2 *
// 48 = 97 and 1 + 2 * 66 = 133. Zero means that no supported curve has points of this length.
int ecBitsForPointLength(size_t length) {
  switch (length) {
    case 65: return 256;
    case 97: return 384;
    case 133: return 521;
    default: return 0;
  }
}

// Parses DER with a d2i function that has to be told the key type. The parser moves `cursor` past
// what it read, so comparing it with the end of the data rejects a valid key followed by extra
// bytes.
EVPKeyPtr parseWhole(EVP_PKEY* (*parse)(int, EVP_PKEY**, const unsigned char**, long), int type, const Data& der) {
  const unsigned char* cursor = der.data();
  EVPKeyPtr key(parse(type, nullptr, &cursor, static_cast<long>(der.size())));
  if (!key || cursor != der.data() + der.size()) return nullptr;
  return key;
}

// Like parseWhole, but this encoding names its own algorithm, so the type is checked after
// parsing: an RSA key offered as an EC key parses well and is then refused.
EVPKeyPtr parseSubjectPublicKeyInfo(const Data& der, int type) {
  const unsigned char* cursor = der.data();
  EVPKeyPtr key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
  if (!key || cursor != der.data() + der.size() || EVP_PKEY_get_base_id(key.get()) != type) return nullptr;
  return key;
}

// Sets the padding on a context that has already been initialised for its operation; OpenSSL
// refuses these settings before that. Signing and verifying, or encrypting and decrypting, must
// get the same settings, which is why both sides come through here.
OSStatus configureRSA(EVP_PKEY_CTX* context, const AlgorithmInfo& algorithm) {
  switch (algorithm.scheme) {
    case Scheme::rsaPKCS1Sign:
    case Scheme::rsaPKCS1Encrypt:
      return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 ? errSecSuccess : errSecParam;
    case Scheme::rsaPSSSign:
      // The salt is as long as the digest and the mask function uses the same hash, for example a
      // 32-byte salt and MGF1 with SHA-256 for the SHA-256 algorithms. A verifier with other
      // settings would reject the signature.
      return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING) == 1 &&
                     EVP_PKEY_CTX_set_rsa_pss_saltlen(context, RSA_PSS_SALTLEN_DIGEST) == 1 &&
                     EVP_PKEY_CTX_set_rsa_mgf1_md(context, algorithm.md) == 1
                 ? errSecSuccess
                 : errSecParam;
    case Scheme::rsaOAEP:
      // Both the OAEP hash and the mask hash are set explicitly, so the two do not depend on the
      // library's defaults.
      return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
                     EVP_PKEY_CTX_set_rsa_oaep_md(context, algorithm.md) == 1 &&
                     EVP_PKEY_CTX_set_rsa_mgf1_md(context, algorithm.md) == 1
                 ? errSecSuccess
                 : errSecParam;
    // ECDSA has no padding to set. Returning success lets the signing and verifying code call this
    // for both key types without a branch.
    default: return errSecSuccess;
  }
}

/// Checks that `key` can run `algorithm` for `operation`; the reason otherwise.
std::optional<std::pair<OSStatus, std::string>> unsupported(const SecKeyRef& key, SecKeyOperationType operation,
                                                            SecKeyAlgorithm algorithm) {
  if (!key) return std::pair{errSecParam, std::string("No key was given.")};
  const AlgorithmInfo details = info(algorithm);
  const SecKeyAttributes& attributes = key->impl().attributes;
  const bool privateKey = attributes.keyClass == SecKeyClass::privateKey;
  const bool signing = operation == SecKeyOperationType::sign || operation == SecKeyOperationType::verify;
  // Two mismatches share this answer: an operation of the wrong kind (encrypting with a signature
  // algorithm) and a key of the wrong type (ECDSA with an RSA key).
  if (signing != isSignature(details.scheme) || attributes.keyType != keyTypeFor(details.scheme))
    return std::pair{errSecUnsupportedAlgorithm, std::string("The algorithm does not fit this key.")};
  // Verifying and encrypting accept either class, because a private key also holds its public
  // part.
  if ((operation == SecKeyOperationType::sign || operation == SecKeyOperationType::decrypt) && !privateKey)
    return std::pair{errSecParam, std::string("The operation needs a private key.")};
  return std::nullopt;
}

// Stretches the shared secret to `length` bytes by hashing secret, counter and shared info, one
// 32-byte block per round. For 48 bytes it makes two blocks, 64 bytes, and drops the last 16. The
// hash is fixed here and not taken from AlgorithmInfo, so an ECIES algorithm with another hash
// would need a new parameter. Empty means a hashing failure.
Data x963Kdf(const Data& secret, const Data& sharedInfo, size_t length) {
  Data out;
  // The counter starts at 1 and is hashed as four big-endian bytes. Both ends must agree on this,
  // or they derive different keys.
  for (uint32_t counter = 1; out.size() < length; ++counter) {
    const unsigned char counterBytes[4] = {
        static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
        static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
    EVPMDCtxPtr context(EVP_MD_CTX_new());
    unsigned char block[EVP_MAX_MD_SIZE];
    unsigned int blockLength = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), secret.data(), secret.size()) != 1 ||
        EVP_DigestUpdate(context.get(), counterBytes, 4) != 1 ||
        EVP_DigestUpdate(context.get(), sharedInfo.data(), sharedInfo.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), block, &blockLength) != 1)
      return {};
    out.insert(out.end(), block, block + blockLength);
    OPENSSL_cleanse(block, sizeof block);
  }
  out.resize(length);
  return out;
}

// Diffie-Hellman between one side's private key and the other side's public key. eciesEncrypt
// passes the ephemeral key as `own`, eciesDecrypt the recipient's, and both reach the same secret.
// The caller wipes the result.
std::optional<Data> ecdh(EVP_PKEY* own, EVP_PKEY* peer, bool cofactor) {
  EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  size_t length = 0;
  if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
      (cofactor && EVP_PKEY_CTX_set_ecdh_cofactor_mode(context.get(), 1) != 1) ||
      EVP_PKEY_derive_set_peer_ex(context.get(), peer, 1) != 1 || EVP_PKEY_derive(context.get(), nullptr, &length) != 1)
    return std::nullopt;
  Data secret(length);
  if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1) return std::nullopt;
  secret.resize(length);
  return secret;
}

struct EciesKeys {
  Data key;
  Data iv;
};

// Derives the AES key and the IV for one message. The ephemeral point goes in as the shared info,
// so encryption and decryption must pass exactly the same point bytes.
std::optional<EciesKeys> eciesKeys(const Data& secret, const Data& ephemeralPoint, int bits,
                                   const AlgorithmInfo& algorithm) {
  // AES-128 for P-256, AES-256 for the larger curves. With a derived IV, P-256 needs 16 + 16 = 32
  // bytes of material and P-384 needs 32 + 16 = 48.
  const size_t keyLength = bits <= 256 ? 16 : 32;
  Data material = x963Kdf(secret, ephemeralPoint, keyLength + (algorithm.variableIV ? 16 : 0));
  if (material.empty()) return std::nullopt;
  EciesKeys keys;
  keys.key.assign(material.begin(), material.begin() + static_cast<long>(keyLength));
  // The key takes the front of the material and the IV the 16 bytes after it. In the zero-IV case
  // the key still differs between messages, since eciesEncrypt makes a new ephemeral key each
  // time.
  keys.iv = algorithm.variableIV ? Data(material.begin() + static_cast<long>(keyLength), material.end()) : Data(16, 0);
  wipe(material);
  return keys;
}

// Encrypts to the recipient's public key and returns the ephemeral point followed by the sealed
// data. The point is sent in the clear because the recipient needs it to repeat the key agreement.
std::optional<Data> eciesEncrypt(const SecKey::Impl& recipient, const AlgorithmInfo& algorithm, const Data& plaintext,
                                 std::optional<NSError>* error) {
  const int bits = recipient.attributes.keySizeInBits;
  const char* group = groupNameForBits(bits);
  if (!group) return failData(error, errSecParam, "The key's curve is not supported.");
  EVPKeyPtr ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", group));
  if (!ephemeral) return failData(error, errSecAllocate, takeOpenSSLError("No ephemeral key could be made."));
  std::optional<Data> secret = ecdh(ephemeral.get(), recipient.pkey.get(), algorithm.cofactor);
  if (!secret) return failData(error, errSecParam, takeOpenSSLError("The key agreement failed."));
  const Data point = ecPublicPoint(ephemeral.get());
  std::optional<EciesKeys> keys = eciesKeys(*secret, point, bits, algorithm);
  wipe(*secret);
  if (!keys) return failData(error, errSecAllocate, "The key derivation failed.");
  std::optional<Data> sealed = aesGcmSeal(keys->key, keys->iv, {}, plaintext);
  wipe(keys->key);
  if (!sealed) return failData(error, errSecAllocate, "The encryption failed.");
  Data out = point;
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

// Reverses eciesEncrypt: splits off the ephemeral point, repeats the agreement with the private
// key, derives the same key and IV, and opens the rest.
std::optional<Data> eciesDecrypt(const SecKey::Impl& own, const AlgorithmInfo& algorithm, const Data& ciphertext,
                                 std::optional<NSError>* error) {
  const int bits = own.attributes.keySizeInBits;
  const char* group = groupNameForBits(bits);
  const size_t pointLength = 1 + 2 * fieldBytes(bits);
  if (!group) return failData(error, errSecParam, "The key's curve is not supported.");
  // The point must be followed by at least the 16 bytes of the GCM tag. For P-256 that is 65 + 16
  // = 81 bytes, the size for an empty plaintext. The length test comes first so that the first
  // byte exists when it is compared with 0x04, the mark of an uncompressed point.
  if (ciphertext.size() < pointLength + 16 || ciphertext[0] != 0x04)
    return failData(error, errSecDecode, "The data is too short or malformed to decrypt.");
  const Data point(ciphertext.begin(), ciphertext.begin() + static_cast<long>(pointLength));
  // The point comes from the message, so ecKeyFromParts checks that it lies on the curve before
  // the private key is used with it.
  EVPKeyPtr ephemeral = ecKeyFromParts(group, point, nullptr);
  if (!ephemeral) return failData(error, errSecDecode, "The data does not start with a point on the curve.");
  std::optional<Data> secret = ecdh(own.pkey.get(), ephemeral.get(), algorithm.cofactor);
  if (!secret) return failData(error, errSecDecode, takeOpenSSLError("The key agreement failed."));
  std::optional<EciesKeys> keys = eciesKeys(*secret, point, bits, algorithm);
  wipe(*secret);
  if (!keys) return failData(error, errSecAllocate, "The key derivation failed.");
  const Data sealed(ciphertext.begin() + static_cast<long>(pointLength), ciphertext.end());
  std::optional<Data> plaintext = aesGcmOpen(keys->key, keys->iv, {}, sealed);
  wipe(keys->key);
  if (!plaintext) return failData(error, errSecDecode, "The data could not be decrypted: it is not authentic.");
  return plaintext;
}

}  // namespace

// Wraps an OpenSSL key in a SecKey and takes ownership of it. Type, class and size replace
// whatever the caller put in `attributes`; the other fields, such as the tag and token, are kept
// as given. A null key gives a null result, so a failed parse can be passed straight in.
SecKeyRef makeSecKey(EVPKeyPtr pkey, SecKeyClass keyClass, SecKeyAttributes attributes) {
  if (!pkey) return nullptr;
  auto impl = std::make_unique<SecKey::Impl>();
  attributes.keyType = EVP_PKEY_get_base_id(pkey.get()) == EVP_PKEY_EC ? SecKeyType::ecSECPrimeRandom : SecKeyType::rsa;
  attributes.keyClass = keyClass;
  attributes.keySizeInBits = EVP_PKEY_get_bits(pkey.get());
  impl->pkey = std::move(pkey);
  impl->attributes = std::move(attributes);
  // Must come after the attributes are moved in, because publicRepresentation chooses the form by
  // the key type stored there. Hashing the public part gives both halves of a pair the same label.
  const Data publicBytes = publicRepresentation(*impl);
  impl->attributes.applicationLabel.resize(20);
  EVP_Digest(publicBytes.data(), publicBytes.size(), impl->attributes.applicationLabel.data(), nullptr, EVP_sha1(),
             nullptr);
  return std::make_shared<SecKey>(std::move(impl));
}

// The form for storage, which differs from SecKeyCopyExternalRepresentation: an EC private key is
// DER here, not point and scalar, and the token is not considered, so secure-enclave keys are
// encoded as well. secKeyFromPersistentBytes reads it back.
std::optional<Data> secKeyPersistentBytes(const SecKey& key) {
  const SecKey::Impl& impl = key.impl();
  Data bytes = impl.attributes.keyClass == SecKeyClass::privateKey ? derOf(i2d_PrivateKey, impl.pkey.get())
                                                                   : publicRepresentation(impl);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// Private keys are parsed directly because SecKeyCreateWithData would clear the token and the
// permanent flag and expects another EC layout. Everything else goes through that function, which
// returns null when `attributes` has no key class.
SecKeyRef secKeyFromPersistentBytes(const Data& bytes, const SecKeyAttributes& attributes) {
  if (attributes.keyClass == SecKeyClass::privateKey) {
    const int type = attributes.keyType == SecKeyType::rsa ? EVP_PKEY_RSA : EVP_PKEY_EC;
    return makeSecKey(parseWhole(d2i_PrivateKey, type, bytes), SecKeyClass::privateKey, attributes);
  }
  SecKeyAttributes publicAttributes = attributes;
  publicAttributes.tokenID = SecAttrTokenID::none;
  return SecKeyCreateWithData(bytes, publicAttributes, nullptr);
}

// Makes a private key and, if `parameters` ask for it, stores it. Sizes are checked before any
// generation starts.
SecKeyRef SecKeyCreateRandomKey(const SecKeyAttributes& parameters, std::optional<NSError>* error) {
  startOperation(error);
  if (SecKeyGenerationFailsForTests()) return failKey(error, errSecAllocate, "The key could not be made.");
  EVPKeyPtr pkey;
  if (parameters.keyType == SecKeyType::rsa) {
    if (parameters.tokenID == SecAttrTokenID::secureEnclave)
      return failKey(error, errSecParam, "The secure enclave holds EC P-256 keys only.");
    // The size must also be a whole number of bytes: 2048 passes, 2047 does not.
    if (parameters.keySizeInBits < 1024 || parameters.keySizeInBits > 4096 || parameters.keySizeInBits % 8 != 0)
      return failKey(error, errSecParam, "RSA keys are 1024 to 4096 bits.");
    EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), parameters.keySizeInBits) != 1 ||
        EVP_PKEY_generate(context.get(), &made) != 1)
      return failKey(error, errSecAllocate, takeOpenSSLError("The RSA key could not be made."));
    pkey.reset(made);
  } else {
    const char* group = groupNameForBits(parameters.keySizeInBits);
    if (!group || (parameters.tokenID == SecAttrTokenID::secureEnclave && parameters.keySizeInBits != 256))
      return failKey(error, errSecParam, "EC keys are 256, 384 or 521 bits; secure-enclave keys 256.");
    pkey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", group));
    if (!pkey) return failKey(error, errSecAllocate, takeOpenSSLError("The EC key could not be made."));
  }
  SecKeyRef key = makeSecKey(std::move(pkey), SecKeyClass::privateKey, parameters);
  // The item refers to the finished key, so the keychain can take type, size and label from it. If
  // adding fails, for instance with errSecDuplicateItem, the new key is dropped and the caller
  // gets that status instead of a key that was never stored.
  if (parameters.isPermanent) {
    SecItemAttributes item;
    item.itemClass = SecClass::key;
    item.valueRef = key;
    item.applicationTag = parameters.applicationTag;
    item.label = parameters.label;
    item.accessible = parameters.accessible;
    const OSStatus status = SecItemAdd(item, nullptr);
    if (status != errSecSuccess) return failKey(error, status, "The key could not be added to the keychain.");
  }
  return key;
}

// Returns the same object for a public key. For a private key it exports only the public
// parameters and builds a new key from them, so the result holds no private material.
SecKeyRef SecKeyCopyPublicKey(const SecKeyRef& key) {
  if (!key) return nullptr;
  const SecKey::Impl& impl = key->impl();
  if (impl.attributes.keyClass == SecKeyClass::publicKey) return key;
  OSSL_PARAM* params = nullptr;
  if (EVP_PKEY_todata(impl.pkey.get(), EVP_PKEY_PUBLIC_KEY, &params) != 1) return nullptr;
  EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, impl.pkey.get(), nullptr));
  EVP_PKEY* made = nullptr;
  const bool ok = context && EVP_PKEY_fromdata_init(context.get()) == 1 &&
                  EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params) == 1;
  OSSL_PARAM_free(params);
  if (!ok) return nullptr;
  // Tag and label carry over, but the public key is a plain one in memory: it belongs to no token
  // and is not itself in the keychain.
  SecKeyAttributes attributes = impl.attributes;
  attributes.tokenID = SecAttrTokenID::none;
  attributes.isPermanent = false;
  return makeSecKey(EVPKeyPtr(made), SecKeyClass::publicKey, attributes);
}

// The form for exchange with other programs: DER for RSA, the bare point for an EC public key, and
// point followed by private number for an EC private key. SecKeyCreateWithData accepts each of
// them.
std::optional<Data> SecKeyCopyExternalRepresentation(const SecKeyRef& key, std::optional<NSError>* error) {
  startOperation(error);
  if (!key) return failData(error, errSecParam, "No key was given.");
  const SecKey::Impl& impl = key->impl();
  if (impl.attributes.keyClass == SecKeyClass::publicKey) {
    Data bytes = publicRepresentation(impl);
    if (bytes.empty()) return failData(error, errSecAllocate, "The key could not be encoded.");
    return bytes;
  }
  if (impl.attributes.tokenID == SecAttrTokenID::secureEnclave)
    return failData(error, errSecUnimplemented, "A secure-enclave key cannot be exported.");
  if (impl.attributes.keyType == SecKeyType::rsa) {
    Data der = derOf(i2d_PrivateKey, impl.pkey.get());
    if (der.empty()) return failData(error, errSecAllocate, "The key could not be encoded.");
    return der;
  }
  Data out = ecPublicPoint(impl.pkey.get());
  BIGNUM* scalar = nullptr;
  if (out.empty() || EVP_PKEY_get_bn_param(impl.pkey.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1)
    return failData(error, errSecAllocate, "The key could not be encoded.");
  // Padded on the left to the full field size, because the number may have leading zero bytes. For
  // P-256 the result is then always 65 + 32 = 97 bytes, and the importer identifies the curve by
  // that length.
  Data scalarBytes(fieldBytes(impl.attributes.keySizeInBits));
  const bool padded = BN_bn2binpad(scalar, scalarBytes.data(), static_cast<int>(scalarBytes.size())) > 0;
  BN_clear_free(scalar);
  if (!padded) return failData(error, errSecAllocate, "The key could not be encoded.");
  out.insert(out.end(), scalarBytes.begin(), scalarBytes.end());
  wipe(scalarBytes);
  return out;
}

// Imports a key from outside. The size in `attributes` is not compared with the data; makeSecKey
// replaces it with the real one.
SecKeyRef SecKeyCreateWithData(const Data& keyData, const SecKeyAttributes& attributes, std::optional<NSError>* error) {
  startOperation(error);
  // The class cannot be told from the data: 97 bytes are a P-256 private key (1 + 3 * 32) or a
  // P-384 public point (1 + 2 * 48).
  if (!attributes.keyClass) return failKey(error, errSecParam, "The key class must be given.");
  if (keyData.empty()) return failKey(error, errSecDecode, "The key data is empty.");
  SecKeyAttributes kept = attributes;
  // An imported key is in no keychain and on no token, whatever the caller's attributes say.
  kept.isPermanent = false;
  kept.tokenID = SecAttrTokenID::none;
  const bool isPrivate = *attributes.keyClass == SecKeyClass::privateKey;
  EVPKeyPtr pkey;
  if (attributes.keyType == SecKeyType::rsa) {
    pkey = isPrivate ? parseWhole(d2i_PrivateKey, EVP_PKEY_RSA, keyData)
                     : parseWhole(d2i_PublicKey, EVP_PKEY_RSA, keyData);
    // Public RSA keys come in two encodings: bare PKCS#1 is tried first, then the wrapped form
    // that names its algorithm.
    if (!pkey && !isPrivate) pkey = parseSubjectPublicKeyInfo(keyData, EVP_PKEY_RSA);
  } else if (isPrivate) {
    // The lengths 1 + 3 * field are 97, 145 and 199, so at most one curve matches. With any other
    // length `pkey` stays null and the import fails below.
    for (int bits : {256, 384, 521}) {
      const size_t field = fieldBytes(bits);
      if (keyData.size() != 1 + 3 * field) continue;
      const Data point(keyData.begin(), keyData.begin() + static_cast<long>(1 + 2 * field));
      Data scalar(keyData.begin() + static_cast<long>(1 + 2 * field), keyData.end());
      pkey = ecKeyFromParts(groupNameForBits(bits), point, &scalar);
      wipe(scalar);
    }
  } else {
    // A raw point is recognised by length and first byte; data that is not one, or is not on the
    // curve, is still tried as the wrapped form.
    if (const int bits = ecBitsForPointLength(keyData.size()); bits && keyData[0] == 0x04)
      pkey = ecKeyFromParts(groupNameForBits(bits), keyData, nullptr);
    if (!pkey) pkey = parseSubjectPublicKeyInfo(keyData, EVP_PKEY_EC);
  }
  if (!pkey) return failKey(error, errSecDecode, "The data is not a key of the given type and class.");
  ERR_clear_error();  // the forms tried before the one that matched
  return makeSecKey(std::move(pkey), *attributes.keyClass, kept);
}

SecKeyAttributes SecKeyCopyAttributes(const SecKeyRef& key) {
  return key ? key->impl().attributes : SecKeyAttributes{};
}

// For RSA this is the modulus in bytes, 256 for a 2048-bit key. For EC it is the largest DER
// signature, 72 for P-256, and so an upper bound and not a fixed length.
size_t SecKeyGetBlockSize(const SecKeyRef& key) {
  if (!key) return 0;
  return static_cast<size_t>(EVP_PKEY_get_size(key->impl().pkey.get()));
}

// Uses the same check as the operations themselves, so a true answer means that they will not
// refuse the key for its type or class; they can still fail on the data.
bool SecKeyIsAlgorithmSupported(const SecKeyRef& key, SecKeyOperationType operation, SecKeyAlgorithm algorithm) {
  return !unsupported(key, operation, algorithm).has_value();
}

// Message algorithms let OpenSSL hash and sign in one call; digest algorithms sign the given bytes
// as they are.
std::optional<Data> SecKeyCreateSignature(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& dataToSign,
                                          std::optional<NSError>* error) {
  startOperation(error);
  if (auto reason = unsupported(key, SecKeyOperationType::sign, algorithm))
    return failData(error, reason->first, reason->second);
  const AlgorithmInfo details = info(algorithm);
  EVP_PKEY* pkey = key->impl().pkey.get();
  Data signature(static_cast<size_t>(EVP_PKEY_get_size(pkey)));
  size_t length = signature.size();
  if (details.message) {
    EVPMDCtxPtr context(EVP_MD_CTX_new());
    // Set by EVP_DigestSignInit and owned by `context`, so it must not be freed here. It exists to
    // give configureRSA something to set the padding on.
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context || EVP_DigestSignInit(context.get(), &keyContext, details.md, nullptr, pkey) != 1 ||
        configureRSA(keyContext, details) != errSecSuccess ||
        EVP_DigestSign(context.get(), signature.data(), &length, dataToSign.data(), dataToSign.size()) != 1)
      return failData(error, errSecParam, takeOpenSSLError("The data could not be signed."));
  } else {
    // A SHA-256 algorithm takes exactly 32 bytes. This catches a caller who passes the message
    // where the digest belongs.
    if (details.md && dataToSign.size() != static_cast<size_t>(EVP_MD_get_size(details.md)))
      return failData(error, errSecParam, "The digest's length does not fit the algorithm.");
    if (dataToSign.empty()) return failData(error, errSecParam, "There is no digest to sign.");
    EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 || configureRSA(context.get(), details) != errSecSuccess ||
        (details.md && EVP_PKEY_CTX_set_signature_md(context.get(), details.md) != 1) ||
        EVP_PKEY_sign(context.get(), signature.data(), &length, dataToSign.data(), dataToSign.size()) != 1)
      return failData(error, errSecParam, takeOpenSSLError("The digest could not be signed."));
  }
  // The buffer has the maximum size, but an ECDSA signature is DER and varies in length, so the
  // unused tail is cut off.
  signature.resize(length);
  return signature;
}

// Mirrors SecKeyCreateSignature, with the same hashing and padding choices; a change to one has to
// be made in the other.
bool SecKeyVerifySignature(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& signedData,
                           const Data& signature, std::optional<NSError>* error) {
  startOperation(error);
  if (auto reason = unsupported(key, SecKeyOperationType::verify, algorithm))
    return failWith<bool>(error, reason->first, reason->second);
  const AlgorithmInfo details = info(algorithm);
  EVP_PKEY* pkey = key->impl().pkey.get();
  int verified = 0;
  if (details.message) {
    EVPMDCtxPtr context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, details.md, nullptr, pkey) != 1 ||
        configureRSA(keyContext, details) != errSecSuccess)
      return failWith<bool>(error, errSecParam, takeOpenSSLError("The signature could not be checked."));
    verified =
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), signedData.data(), signedData.size());
  } else {
    if (details.md && signedData.size() != static_cast<size_t>(EVP_MD_get_size(details.md)))
      return failWith<bool>(error, errSecParam, "The digest's length does not fit the algorithm.");
    EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    if (!context || EVP_PKEY_verify_init(context.get()) != 1 || configureRSA(context.get(), details) != errSecSuccess ||
        (details.md && EVP_PKEY_CTX_set_signature_md(context.get(), details.md) != 1))
      return failWith<bool>(error, errSecParam, takeOpenSSLError("The signature could not be checked."));
    verified = EVP_PKEY_verify(context.get(), signature.data(), signature.size(), signedData.data(), signedData.size());
  }
  // OpenSSL returns 0 for a wrong signature and may return a negative number for a malformed one,
  // so only exactly 1 counts. Testing for non-zero would accept the negative case.
  if (verified != 1) return failWith<bool>(error, errSecVerifyFailed, "The signature does not verify.");
  return true;
}

// ECIES takes its own path; the rest is RSA. Without an output buffer, the first call only reports
// the size needed.
std::optional<Data> SecKeyCreateEncryptedData(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& plaintext,
                                              std::optional<NSError>* error) {
  startOperation(error);
  if (auto reason = unsupported(key, SecKeyOperationType::encrypt, algorithm))
    return failData(error, reason->first, reason->second);
  const AlgorithmInfo details = info(algorithm);
  if (details.scheme == Scheme::ecies) return eciesEncrypt(key->impl(), details, plaintext, error);
  EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key->impl().pkey.get(), nullptr));
  size_t length = 0;
  if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 || configureRSA(context.get(), details) != errSecSuccess ||
      EVP_PKEY_encrypt(context.get(), nullptr, &length, plaintext.data(), plaintext.size()) != 1)
    return failData(error, errSecParam, takeOpenSSLError("The data could not be encrypted."));
  Data out(length);
  // Too much plaintext shows up here and not in the size query, hence the different message. With
  // a 2048-bit key the limit is 256 - 11 = 245 bytes for PKCS#1 and 256 - 2 * 32 - 2 = 190 for
  // OAEP with SHA-256.
  if (EVP_PKEY_encrypt(context.get(), out.data(), &length, plaintext.data(), plaintext.size()) != 1)
    return failData(error, errSecParam, takeOpenSSLError("The data is too long for the key."));
  out.resize(length);
  return out;
}

std::optional<Data> SecKeyCreateDecryptedData(const SecKeyRef& key, SecKeyAlgorithm algorithm, const Data& ciphertext,
                                              std::optional<NSError>* error) {
  startOperation(error);
  if (auto reason = unsupported(key, SecKeyOperationType::decrypt, algorithm))
    return failData(error, reason->first, reason->second);
  const AlgorithmInfo details = info(algorithm);
  if (details.scheme == Scheme::ecies) return eciesDecrypt(key->impl(), details, ciphertext, error);
  EVPKeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key->impl().pkey.get(), nullptr));
  size_t length = 0;
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 || configureRSA(context.get(), details) != errSecSuccess ||
      EVP_PKEY_decrypt(context.get(), nullptr, &length, ciphertext.data(), ciphertext.size()) != 1)
    return failData(error, errSecDecode, takeOpenSSLError("The data could not be decrypted."));
  Data out(length);
  if (EVP_PKEY_decrypt(context.get(), out.data(), &length, ciphertext.data(), ciphertext.size()) != 1)
    return failData(error, errSecDecode, takeOpenSSLError("The data could not be decrypted."));
  // The size query gave an upper bound; the second call stored the real plaintext length, which is
  // shorter once the padding is removed.
  out.resize(length);
  return out;
}
