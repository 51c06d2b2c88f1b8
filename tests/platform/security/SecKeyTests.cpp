/*
 * Checks the SecKey functions against OpenSSL: signatures, RSA and ECIES ciphertexts and key
 * encodings made on one side are read on the other. One RSA key of 2048 bits and one P-256 key are
 * made for the whole suite and shared by its tests, so a test must not change them; the
 * environment is made anew for each test. Keys cross over through openSSLKey for library calls,
 * and as PEM files where the openssl command does the work. Failures are checked by their error
 * code as well as by the missing result, so a change of code in SecKey shows up here too.
 */
#include "platform/security/SecKey.h"

#include "platform/foundation/Environment.h"
#include "platform/security/SecItem.h"
#include "tests/platform/security/OpenSSLKeys.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/kdf.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

namespace {

using A = SecKeyAlgorithm;

// Returns an empty key on failure: a function with a return value cannot use ASSERT, so EXPECT
// records the failure and the caller carries on. The error may be absent even then, hence the test
// before its text is read.
SecKeyRef makeKey(SecKeyType type, int bits) {
  SecKeyAttributes attributes;
  attributes.keyType = type;
  attributes.keySizeInBits = bits;
  std::optional<NSError> error;
  SecKeyRef key = SecKeyCreateRandomKey(attributes, &error);
  EXPECT_TRUE(key) << (error ? error->localizedDescription : "");
  return key;
}

// The buffer is sized from the digest itself, 32 bytes for SHA-256 and 20 for SHA-1, which is why
// EVP_Digest needs no place to report the length.
Data digestOf(const EVP_MD* md, const Data& message) {
  Data out(static_cast<size_t>(EVP_MD_get_size(md)));
  EVP_Digest(message.data(), message.size(), out.data(), nullptr, md, nullptr);
  return out;
}

// The keys are static because GoogleTest builds a new fixture object for each test, and RSA key
// generation is slow. The suite's setup runs before the first fixture exists, so makeKey is called
// before this fixture has made an environment; keys that need one, such as the permanent enclave
// key, are made inside their test.
class SecKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rsa = makeKey(SecKeyType::rsa, 2048);
    ec = makeKey(SecKeyType::ecSECPrimeRandom, 256);
  }
  // As static members the keys would otherwise live on until the program's static destruction.
  static void TearDownTestSuite() {
    rsa.reset();
    ec.reset();
  }
  static inline SecKeyRef rsa;
  static inline SecKeyRef ec;
  std::shared_ptr<Environment> environment = Environment::make();
  const Data message = dataFromString("the service's challenge");
};

// Each signature made here is checked by OpenSSL itself with the parameters the algorithm names.
TEST_F(SecKeyTest, SignaturesVerifyHereAndInOpenSSL) {
  // One row states the same scheme twice: once as the algorithm name under test, once as the
  // digest and padding OpenSSL is given. A name mapped to the wrong hash or padding then fails in
  // the OpenSSL half even if signing and verifying here agree with each other.
  struct Case {
    A algorithm;
    bool ecKey;
    const EVP_MD* md;
    bool digestInput;  // the input is a digest already
    int padding;       // RSA only
  };
  const Case cases[] = {
      {A::rsaSignatureMessagePKCS1v15SHA1, false, EVP_sha1(), false, RSA_PKCS1_PADDING},
      {A::rsaSignatureMessagePKCS1v15SHA224, false, EVP_sha224(), false, RSA_PKCS1_PADDING},
      {A::rsaSignatureMessagePKCS1v15SHA256, false, EVP_sha256(), false, RSA_PKCS1_PADDING},
      {A::rsaSignatureMessagePKCS1v15SHA384, false, EVP_sha384(), false, RSA_PKCS1_PADDING},
      {A::rsaSignatureMessagePKCS1v15SHA512, false, EVP_sha512(), false, RSA_PKCS1_PADDING},
      {A::rsaSignatureDigestPKCS1v15SHA256, false, EVP_sha256(), true, RSA_PKCS1_PADDING},
      {A::rsaSignatureMessagePSSSHA1, false, EVP_sha1(), false, RSA_PKCS1_PSS_PADDING},
      {A::rsaSignatureMessagePSSSHA256, false, EVP_sha256(), false, RSA_PKCS1_PSS_PADDING},
      {A::rsaSignatureMessagePSSSHA512, false, EVP_sha512(), false, RSA_PKCS1_PSS_PADDING},
      {A::rsaSignatureDigestPSSSHA384, false, EVP_sha384(), true, RSA_PKCS1_PSS_PADDING},
      {A::ecdsaSignatureMessageX962SHA256, true, EVP_sha256(), false, 0},
      {A::ecdsaSignatureMessageX962SHA512, true, EVP_sha512(), false, 0},
      {A::ecdsaSignatureDigestX962SHA256, true, EVP_sha256(), true, 0},
      {A::ecdsaSignatureDigestX962SHA1, true, EVP_sha1(), true, 0},
  };
  for (const Case& c : cases) {
    // The rows carry no label, so the trace identifies a failing one by the number of its
    // algorithm.
    SCOPED_TRACE(static_cast<int>(c.algorithm));
    const SecKeyRef& key = c.ecKey ? ec : rsa;
    // Digest algorithms get the finished hash, message algorithms the raw text. Both must end in a
    // signature over the same digest, which is what OpenSSL is handed further down.
    const Data input = c.digestInput ? digestOf(c.md, message) : message;
    std::optional<NSError> error;
    std::optional<Data> signature = SecKeyCreateSignature(key, c.algorithm, input, &error);
    // The error text is read just when the assertion fails, so this line relies on a failed
    // signing having filled in the error.
    ASSERT_TRUE(signature) << error->localizedDescription;
    const SecKeyRef publicKey = SecKeyCopyPublicKey(key);
    EXPECT_TRUE(SecKeyVerifySignature(publicKey, c.algorithm, input, *signature, &error));
    Data tampered = *signature;
    // For the 256-byte RSA signature this flips a bit in byte 128. In an ECDSA signature the
    // middle byte may belong to a number or to the DER around it; a broken encoding has to give
    // errSecVerifyFailed just as a wrong number does.
    tampered[tampered.size() / 2] ^= 1;
    EXPECT_FALSE(SecKeyVerifySignature(publicKey, c.algorithm, input, tampered, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, errSecVerifyFailed);

    PKey peer = openSSLKey(publicKey);
    ASSERT_TRUE(peer);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, peer.get(), nullptr);
    // Order matters: the settings below belong to the verify operation and are refused before it
    // is initialised.
    EVP_PKEY_verify_init(context);
    EVP_PKEY_CTX_set_signature_md(context, c.md);
    // Padding comes before the PSS settings, because OpenSSL accepts a salt length or MGF1 digest
    // of this kind only once PSS padding is chosen. ECDSA has no padding, so the call is left out
    // for EC keys.
    if (!c.ecKey) EVP_PKEY_CTX_set_rsa_padding(context, c.padding);
    if (c.padding == RSA_PKCS1_PSS_PADDING) {
      // The salt must be exactly as long as the digest, for example 32 bytes for SHA-256 and 64
      // for SHA-512. With the length fixed here, a signature with any other salt length fails to
      // verify.
      EVP_PKEY_CTX_set_rsa_pss_saltlen(context, EVP_MD_get_size(c.md));
      EVP_PKEY_CTX_set_rsa_mgf1_md(context, c.md);
    }
    // EVP_PKEY_verify takes a digest and does no hashing, so the message is hashed here for
    // message and digest algorithms alike.
    const Data digest = digestOf(c.md, message);
    EXPECT_EQ(EVP_PKEY_verify(context, signature->data(), signature->size(), digest.data(), digest.size()), 1);
    EVP_PKEY_CTX_free(context);
  }
}

TEST_F(SecKeyTest, EcdsaOverADigestSignsTheBytesAsGiven) {
  // The challenge is the digest: no second hash, and no check of its length against the name.
  const Data challenge(48, 0x5a);
  // The 48 bytes are longer than the 32 the SHA-256 in the name suggests. ECDSA on a 256-bit curve
  // uses the leftmost 256 bits of its input, here the first 32 bytes.
  auto signature = SecKeyCreateSignature(ec, A::ecdsaSignatureDigestX962SHA256, challenge, nullptr);
  ASSERT_TRUE(signature);
  EXPECT_EQ((*signature)[0], 0x30);  // DER ECDSA-Sig-Value
  // The hash in a digest algorithm's name changes nothing for ECDSA: a signature made under the
  // SHA-256 name verifies under the SHA-512 name, as both take the challenge unhashed.
  EXPECT_TRUE(SecKeyVerifySignature(SecKeyCopyPublicKey(ec), A::ecdsaSignatureDigestX962SHA512, challenge, *signature,
                                    nullptr));
  // The message form hashes the challenge first, so it checks the signature against a different
  // value and has to refuse it.
  EXPECT_FALSE(SecKeyVerifySignature(SecKeyCopyPublicKey(ec), A::ecdsaSignatureMessageX962SHA256, challenge, *signature,
                                     nullptr));
}

TEST_F(SecKeyTest, ExternalRepresentationsRoundTrip) {
  const auto rsaPublic = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(rsa), nullptr).value();
  const auto rsaPrivate = SecKeyCopyExternalRepresentation(rsa, nullptr).value();
  const auto ecPublic = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(ec), nullptr).value();
  const auto ecPrivate = SecKeyCopyExternalRepresentation(ec, nullptr).value();
  // An uncompressed P-256 point is the byte 0x04, then X and Y of 32 bytes each: 1 + 32 + 32 = 65.
  // The private form appends the 32-byte private number, which gives 97 and makes its first 65
  // bytes equal to the public form.
  EXPECT_EQ(ecPublic.size(), 65u);
  EXPECT_EQ(ecPublic[0], 0x04);
  EXPECT_EQ(ecPrivate.size(), 97u);
  EXPECT_EQ(Data(ecPrivate.begin(), ecPrivate.begin() + 65), ecPublic);

  // PKCS#1: RSAPublicKey and RSAPrivateKey, as OpenSSL reads them.
  const unsigned char* cursor = rsaPublic.data();
  // The d2i call moves the pointer it is given past what it has read, so it works on a separate
  // cursor. With the RSA type it expects the bare PKCS#1 structure, not a SubjectPublicKeyInfo.
  EVP_PKEY* parsed = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(rsaPublic.size()));
  EXPECT_TRUE(parsed);
  EVP_PKEY_free(parsed);
  PKey privateKey = openSSLKey(rsa);
  ASSERT_TRUE(privateKey);
  // Starting from null makes OpenSSL allocate the number, so it has to be freed here.
  BIGNUM* e = nullptr;
  EVP_PKEY_get_bn_param(privateKey.get(), OSSL_PKEY_PARAM_RSA_E, &e);
  EXPECT_EQ(BN_get_word(e), 65537u);
  EXPECT_EQ(EVP_PKEY_get_bits(privateKey.get()), 2048);
  BN_free(e);

  struct Case {
    Data bytes;
    SecKeyType type;
    SecKeyClass keyClass;
  };
  const Case cases[] = {{rsaPublic, SecKeyType::rsa, SecKeyClass::publicKey},
                        {rsaPrivate, SecKeyType::rsa, SecKeyClass::privateKey},
                        {ecPublic, SecKeyType::ecSECPrimeRandom, SecKeyClass::publicKey},
                        {ecPrivate, SecKeyType::ecSECPrimeRandom, SecKeyClass::privateKey}};
  for (const Case& c : cases) {
    // The key size stays unset: the import has to work from the bytes, the type and the class
    // alone.
    SecKeyAttributes attributes;
    attributes.keyType = c.type;
    attributes.keyClass = c.keyClass;
    std::optional<NSError> error;
    SecKeyRef imported = SecKeyCreateWithData(c.bytes, attributes, &error);
    ASSERT_TRUE(imported) << error->localizedDescription;
    // The export after the import must give the same bytes back, so the encoding has one fixed
    // form for each kind of key.
    EXPECT_EQ(SecKeyCopyExternalRepresentation(imported, nullptr), c.bytes);
    EXPECT_EQ(SecKeyCopyAttributes(imported).keyClass, c.keyClass);

    // One missing byte is enough to refuse the key: an EC point of 64 bytes or a private key of 96
    // has no valid length, and the outer DER length of an RSA key then runs past the end.
    Data truncated(c.bytes.begin(), c.bytes.end() - 1);
    EXPECT_FALSE(SecKeyCreateWithData(truncated, attributes, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, errSecDecode);
  }

  // A peer's SubjectPublicKeyInfo is read too.
  PKey ecPeer = openSSLKey(SecKeyCopyPublicKey(ec));
  // The first call, with no output, just measures; the second writes. The write goes through a
  // copy of the pointer because OpenSSL advances it to the end of the output.
  const int length = i2d_PUBKEY(ecPeer.get(), nullptr);
  Data spki(static_cast<size_t>(length));
  unsigned char* out = spki.data();
  i2d_PUBKEY(ecPeer.get(), &out);
  SecKeyAttributes ecPublicAttributes;
  ecPublicAttributes.keyType = SecKeyType::ecSECPrimeRandom;
  ecPublicAttributes.keyClass = SecKeyClass::publicKey;
  // The wrapper is dropped on import: the key exports as the bare 65-byte point again, equal to
  // the one exported directly.
  EXPECT_EQ(SecKeyCopyExternalRepresentation(SecKeyCreateWithData(spki, ecPublicAttributes, nullptr), nullptr),
            ecPublic);

  // A point off the curve is no key.
  Data offCurve = ecPublic;
  // Byte 64 is the last of Y. The length and the leading 0x04 stay right, so the refusal has to
  // come from checking the point against the curve equation.
  offCurve[64] ^= 1;
  EXPECT_FALSE(SecKeyCreateWithData(offCurve, ecPublicAttributes, nullptr));
  SecKeyAttributes noClass;
  std::optional<NSError> error;
  // The bytes are good and were imported above; the missing key class is a fault in the arguments,
  // so the code is errSecParam and not errSecDecode.
  EXPECT_FALSE(SecKeyCreateWithData(rsaPublic, noClass, &error));
  EXPECT_EQ(error->code, errSecParam);
}

TEST_F(SecKeyTest, RsaEncryptionRoundTripsAndMatchesOpenSSL) {
  const Data otp = dataFromString("123456");
  for (A algorithm : {A::rsaEncryptionPKCS1, A::rsaEncryptionOAEPSHA1, A::rsaEncryptionOAEPSHA256}) {
    auto ciphertext = SecKeyCreateEncryptedData(SecKeyCopyPublicKey(rsa), algorithm, otp, nullptr);
    ASSERT_TRUE(ciphertext);
    // An RSA ciphertext is as long as the modulus, 2048 / 8 = 256 bytes, however short the
    // plaintext; here it is six bytes.
    EXPECT_EQ(ciphertext->size(), 256u);
    EXPECT_EQ(SecKeyCreateDecryptedData(rsa, algorithm, *ciphertext, nullptr), otp);
  }
  // What OpenSSL encrypts with OAEP-SHA256 (MGF1-SHA256, no label), we decrypt.
  PKey peer = openSSLKey(SecKeyCopyPublicKey(rsa));
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, peer.get(), nullptr);
  EVP_PKEY_encrypt_init(context);
  // OAEP padding has to be chosen before its digests can be set.
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256());
  EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256());
  Data ciphertext(256);
  // The length goes in as the room in the buffer and comes back as the number of bytes written, so
  // it must hold 256 before the call.
  size_t length = ciphertext.size();
  ASSERT_EQ(EVP_PKEY_encrypt(context, ciphertext.data(), &length, otp.data(), otp.size()), 1);
  EVP_PKEY_CTX_free(context);
  EXPECT_EQ(SecKeyCreateDecryptedData(rsa, A::rsaEncryptionOAEPSHA256, ciphertext, nullptr), otp);
  std::optional<NSError> error;
  // Same key and same ciphertext, but read with SHA-1 in place of SHA-256: the OAEP check fails,
  // and that must surface as errSecDecode instead of wrong plaintext.
  EXPECT_FALSE(SecKeyCreateDecryptedData(rsa, A::rsaEncryptionOAEPSHA1, ciphertext, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, errSecDecode);
}

// The recipient's side of ECIES done with OpenSSL's own X9.63 KDF, so our derivation is checked.
Data opensslEcies(EVP_PKEY* recipient, const Data& plaintext) {
  // A fresh key pair for each call: its private half is used once for the agreement and then
  // freed, while its public point travels at the front of the result.
  EVP_PKEY* ephemeral = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new_from_pkey(nullptr, ephemeral, nullptr);
  EVP_PKEY_derive_init(derive);
  // The cofactor of P-256 is 1, so cofactor and standard agreement give the same secret on this
  // curve.
  EVP_PKEY_CTX_set_ecdh_cofactor_mode(derive, 1);
  EVP_PKEY_derive_set_peer(derive, recipient);
  // The shared secret is the X coordinate of the agreed point, 32 bytes on P-256.
  Data secret(32);
  size_t secretLength = secret.size();
  EVP_PKEY_derive(derive, secret.data(), &secretLength);
  EVP_PKEY_CTX_free(derive);
  Data point(65);
  size_t pointLength = 0;
  EVP_PKEY_get_octet_string_param(ephemeral, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point.data(), point.size(),
                                  &pointLength);
  EVP_PKEY_free(ephemeral);

  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "X963KDF", nullptr);
  EVP_KDF_CTX* kdfContext = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  // The ephemeral point goes into the KDF as shared info, which binds the derived key to that
  // point. A length of 0 for the digest name tells OpenSSL to measure the string itself.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), secret.size()),
                         OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, point.data(), point.size()),
                         OSSL_PARAM_construct_end()};
  // The 32 derived bytes are split in two: the first 16 are the AES-128 key, the last 16 the IV.
  Data material(32);
  EVP_KDF_derive(kdfContext, material.data(), material.size(), params);
  EVP_KDF_CTX_free(kdfContext);
  EVP_KDF_free(kdf);

  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  // Initialisation takes two steps because the IV length must be set between them: GCM expects 12
  // bytes by default, and the 16-byte IV can be given only after the length is changed.
  EVP_EncryptInit_ex(cipher, EVP_aes_128_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, 16, nullptr);
  EVP_EncryptInit_ex(cipher, nullptr, nullptr, material.data(), material.data() + 16);
  Data out = point;
  // The layout is point, ciphertext, tag. GCM does not pad, so a plaintext of 21 bytes gives 65 +
  // 21 + 16 = 102.
  out.resize(65 + plaintext.size() + 16);
  int length = 0;
  EVP_EncryptUpdate(cipher, out.data() + 65, &length, plaintext.data(), static_cast<int>(plaintext.size()));
  EVP_EncryptFinal_ex(cipher, out.data() + 65 + length, &length);
  // The tag exists only after the final call, even though that call writes no further bytes in
  // GCM.
  EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 65 + plaintext.size());
  EVP_CIPHER_CTX_free(cipher);
  return out;
}

TEST_F(SecKeyTest, EciesRoundTripsMatchesOpenSSLAndRefusesTampering) {
  const Data value = dataFromString("owner-document-number");
  for (A algorithm :
       {A::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, A::eciesEncryptionStandardVariableIVX963SHA256AESGCM,
        A::eciesEncryptionCofactorX963SHA256AESGCM, A::eciesEncryptionStandardX963SHA256AESGCM}) {
    auto blob = SecKeyCreateEncryptedData(SecKeyCopyPublicKey(ec), algorithm, value, nullptr);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), 65 + value.size() + 16);
    EXPECT_EQ(SecKeyCreateDecryptedData(ec, algorithm, *blob, nullptr), value);
  }
  // opensslEcies takes its IV from the KDF, so its output is read under a variable-IV name.
  const A chosen = A::eciesEncryptionCofactorVariableIVX963SHA256AESGCM;
  PKey peer = openSSLKey(SecKeyCopyPublicKey(ec));
  const Data theirs = opensslEcies(peer.get(), value);
  EXPECT_EQ(SecKeyCreateDecryptedData(ec, chosen, theirs, nullptr), value);

  const SecKeyRef otherKey = makeKey(SecKeyType::ecSECPrimeRandom, 256);
  Data flipped = theirs;
  // Byte 70 lies in the ciphertext, which starts at 65, so the tag no longer matches. Byte 10,
  // flipped next, lies in the X coordinate of the point.
  flipped[70] ^= 1;
  Data badPoint = theirs;
  badPoint[10] ^= 1;
  // Point and tag alone need 65 + 16 = 81 bytes, so 80 is one too few even for an empty plaintext.
  const Data shortBlob(theirs.begin(), theirs.begin() + 80);
  struct Case {
    const char* what;
    SecKeyRef key;
    Data blob;
  };
  // The five faults share one code, so a caller cannot tell from it whether the blob was damaged
  // or meant for another key.
  for (const Case& c :
       {Case{"flipped ciphertext", ec, flipped}, Case{"point off the curve", ec, badPoint},
        Case{"too short", ec, shortBlob}, Case{"other key", otherKey, theirs}, Case{"empty", ec, Data{}}}) {
    std::optional<NSError> error;
    EXPECT_FALSE(SecKeyCreateDecryptedData(c.key, chosen, c.blob, &error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code, errSecDecode) << c.what;
  }
}

TEST_F(SecKeyTest, MisuseGivesAnErrorNeverAnAbort) {
  const SecKeyRef rsaPublic = SecKeyCopyPublicKey(rsa);
  struct Case {
    const char* what;
    SecKeyRef key;
    A algorithm;
    Data input;
    OSStatus expected;
  };
  // A null key, a key without the private half or input of the wrong length gives errSecParam; an
  // algorithm that does not suit the key type or the operation gives errSecUnsupportedAlgorithm.
  // The RSA digest form insists on 32 bytes for SHA-256, unlike the ECDSA digest form, which takes
  // any challenge given above.
  const Case signing[] = {
      {"public key signs", rsaPublic, A::rsaSignatureMessagePKCS1v15SHA256, message, errSecParam},
      {"RSA algorithm on EC key", ec, A::rsaSignatureMessagePKCS1v15SHA256, message, errSecUnsupportedAlgorithm},
      {"encryption algorithm to sign", rsa, A::rsaEncryptionOAEPSHA256, message, errSecUnsupportedAlgorithm},
      {"digest of the wrong length", rsa, A::rsaSignatureDigestPKCS1v15SHA256, Data(20, 1), errSecParam},
      {"null key", nullptr, A::ecdsaSignatureDigestX962SHA256, message, errSecParam},
  };
  for (const Case& c : signing) {
    std::optional<NSError> error;
    EXPECT_FALSE(SecKeyCreateSignature(c.key, c.algorithm, c.input, &error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code, c.expected) << c.what;
  }
  std::optional<NSError> error;
  // OAEP with SHA-256 leaves room for 256 - 2 * 32 - 2 = 190 bytes under a 2048-bit key, so 300
  // cannot fit.
  EXPECT_FALSE(SecKeyCreateEncryptedData(rsaPublic, A::rsaEncryptionOAEPSHA256, Data(300, 1), &error));
  EXPECT_TRUE(error);
  // The same junk is tried with both halves of the key: the public one cannot decrypt at all,
  // errSecParam, while the private one gets as far as finding bad padding, errSecDecode.
  EXPECT_FALSE(SecKeyCreateDecryptedData(rsaPublic, A::rsaEncryptionOAEPSHA256, Data(256, 1), &error));
  EXPECT_EQ(error->code, errSecParam);
  EXPECT_FALSE(SecKeyCreateDecryptedData(rsa, A::rsaEncryptionOAEPSHA256, Data(256, 1), &error));
  EXPECT_EQ(error->code, errSecDecode);
  // A key read from its second form leaves no trace in the next failure's reason.
  SecKeyAttributes publicAttributes;
  // The key type is left at its default, which must mean RSA for the import below to succeed.
  publicAttributes.keyClass = SecKeyClass::publicKey;
  unsigned char* spki = nullptr;
  PKey peer = openSSLKey(rsaPublic);
  // With a null output pointer OpenSSL allocates the buffer itself, so one call is enough but the
  // buffer must be released with OPENSSL_free.
  const int spkiLength = i2d_PUBKEY(peer.get(), &spki);
  ASSERT_TRUE(SecKeyCreateWithData(Data(spki, spki + spkiLength), publicAttributes, nullptr));
  OPENSSL_free(spki);
  EXPECT_FALSE(SecKeyCreateDecryptedData(rsa, A::rsaEncryptionOAEPSHA256, Data(256, 1), &error));
  // OpenSSL collects errors in a queue per thread. A parse that failed before the second form was
  // tried could leave an asn1 entry there, and the next failure would then report a cause that is
  // not its own.
  EXPECT_EQ(error->localizedDescription.find("asn1"), std::string::npos) << error->localizedDescription;
  EXPECT_FALSE(SecKeyIsAlgorithmSupported(rsaPublic, SecKeyOperationType::sign, A::rsaSignatureMessagePSSSHA256));
  EXPECT_TRUE(SecKeyIsAlgorithmSupported(rsaPublic, SecKeyOperationType::verify, A::rsaSignatureMessagePSSSHA256));
  // The Secure Enclave holds no RSA keys, and the default type is RSA, so naming the enclave is
  // enough to make the request invalid.
  SecKeyAttributes enclaveRSA;
  enclaveRSA.tokenID = SecAttrTokenID::secureEnclave;
  EXPECT_FALSE(SecKeyCreateRandomKey(enclaveRSA, &error));
  EXPECT_EQ(error->code, errSecParam);
}

TEST_F(SecKeyTest, TheEnclaveKeyNeverLeavesButServesAcrossARestart) {
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::ecSECPrimeRandom;
  attributes.keySizeInBits = 256;
  attributes.tokenID = SecAttrTokenID::secureEnclave;
  attributes.isPermanent = true;
  attributes.applicationTag = dataFromString("device.ec");
  std::optional<NSError> error;
  SecKeyRef key = SecKeyCreateRandomKey(attributes, &error);
  ASSERT_TRUE(key);
  // The private key refuses export, yet its public half can still be copied out. Those public
  // bytes are kept to recognise the key after the restart.
  EXPECT_FALSE(SecKeyCopyExternalRepresentation(key, &error));
  ASSERT_TRUE(error);
  const Data publicBytes = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(key), nullptr).value();
  const Data value = dataFromString("kept");
  const Data blob = SecKeyCreateEncryptedData(SecKeyCopyPublicKey(key),
                                              A::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, value, nullptr)
                        .value();
  // Dropping the last reference held here means the key can come back just through the keychain
  // search.
  key.reset();

  environment->restartProcess();
  SecItemAttributes query;
  query.itemClass = SecClass::key;
  query.applicationTag = dataFromString("device.ec");
  query.keyClass = SecKeyClass::privateKey;
  // Reference and data are asked for together: the search must still succeed and hand over a
  // usable key, with the data field left empty.
  query.returnRef = true;
  query.returnData = true;
  std::vector<SecItemAttributes> found;
  ASSERT_EQ(SecItemCopyMatching(query, &found), errSecSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0].valueData) << "the keychain gave out an enclave key's bytes";
  SecKeyRef restored = found[0].valueRef;
  ASSERT_TRUE(restored);
  EXPECT_EQ(SecKeyCopyAttributes(restored).tokenID, SecAttrTokenID::secureEnclave);
  EXPECT_FALSE(SecKeyCopyExternalRepresentation(restored, nullptr));
  EXPECT_EQ(SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(restored), nullptr), publicBytes);
  // The blob was encrypted before the restart, so reading it proves that the private key itself
  // survived, not merely its attributes.
  EXPECT_EQ(SecKeyCreateDecryptedData(restored, A::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, blob, nullptr),
            value);
}

// OpenSSL's command line checks our signatures and ciphertexts, and we check its own.
TEST_F(SecKeyTest, OpenSSLCommandLineAgreesWithUs) {
  if (run("openssl version") != 0) GTEST_SKIP() << "no openssl command";
  const auto dir = environment->containerPath();
  PKey rsaPeer = openSSLKey(rsa);
  PKey ecPeer = openSSLKey(ec);
  // The flag chooses what is written: true for the private key, which the signing and decrypting
  // commands need, false for the public key alone.
  writePEM(rsaPeer.get(), true, dir / "rsa.pem");
  writePEM(rsaPeer.get(), false, dir / "rsa.pub.pem");
  writePEM(ecPeer.get(), false, dir / "ec.pub.pem");
  writeFile(dir / "message", message);
  // The trailing slash lets the commands below append file names directly.
  const std::string d = dir.string() + "/";

  writeFile(dir / "pss.sig", SecKeyCreateSignature(rsa, A::rsaSignatureMessagePSSSHA256, message, nullptr).value());
  // The salt length is stated as that of the digest, matching what the platform signs with. The
  // command exits with 0 only if the signature verifies.
  EXPECT_EQ(run("openssl dgst -sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest -verify " + d +
                "rsa.pub.pem -signature " + d + "pss.sig " + d + "message"),
            0);
  writeFile(dir / "pkcs1.sig",
            SecKeyCreateSignature(rsa, A::rsaSignatureMessagePKCS1v15SHA1, message, nullptr).value());
  EXPECT_EQ(run("openssl dgst -sha1 -verify " + d + "rsa.pub.pem -signature " + d + "pkcs1.sig " + d + "message"), 0);
  const Data digest = digestOf(EVP_sha256(), message);
  writeFile(dir / "digest", digest);
  writeFile(dir / "ec.sig", SecKeyCreateSignature(ec, A::ecdsaSignatureDigestX962SHA256, digest, nullptr).value());
  // Here pkeyutl checks the 32-byte file as it stands, while dgst hashes its input first; that
  // makes the former the counterpart of the digest algorithms and the latter of the message ones.
  EXPECT_EQ(
      run("openssl pkeyutl -verify -pubin -inkey " + d + "ec.pub.pem -in " + d + "digest -sigfile " + d + "ec.sig"), 0);

  ASSERT_EQ(run("openssl dgst -sha512 -sign " + d + "rsa.pem -out " + d + "theirs.sig " + d + "message"), 0);
  EXPECT_TRUE(SecKeyVerifySignature(SecKeyCopyPublicKey(rsa), A::rsaSignatureMessagePKCS1v15SHA512, message,
                                    readFileBytes(dir / "theirs.sig"), nullptr));
  // What the service's own OpenSSL signs, the platform verifies: PSS and both ECDSA forms.
  writePEM(ecPeer.get(), true, dir / "ec.pem");
  // The rows share one output file, so a command has to run directly before its own signature is
  // read.
  struct Theirs {
    std::string command;  // writes the signature to theirs.sig
    SecKeyRef key;
    A algorithm;
    Data input;
  };
  const Theirs theirs[] = {
      {"openssl dgst -sha384 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest -sign " + d + "rsa.pem -out " +
           d + "theirs.sig " + d + "message",
       rsa, A::rsaSignatureMessagePSSSHA384, message},
      {"openssl dgst -sha256 -sign " + d + "ec.pem -out " + d + "theirs.sig " + d + "message", ec,
       A::ecdsaSignatureMessageX962SHA256, message},
      {"openssl pkeyutl -sign -inkey " + d + "ec.pem -in " + d + "digest -out " + d + "theirs.sig", ec,
       A::ecdsaSignatureDigestX962SHA256, digest},
  };
  for (const Theirs& t : theirs) {
    // Stopping at a failed command matters: the file could still hold the previous row's
    // signature, which would then be checked in its place.
    ASSERT_EQ(run(t.command), 0) << t.command;
    EXPECT_TRUE(SecKeyVerifySignature(SecKeyCopyPublicKey(t.key), t.algorithm, t.input,
                                      readFileBytes(dir / "theirs.sig"), nullptr))
        << t.command;
  }

  // Both OAEP digests are named because the command falls back to SHA-1 when told nothing. The
  // leading space lets the options be joined straight onto a command.
  const std::string oaep = " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt rsa_mgf1_md:sha256";
  writeFile(dir / "ours.bin",
            SecKeyCreateEncryptedData(SecKeyCopyPublicKey(rsa), A::rsaEncryptionOAEPSHA256, message, nullptr).value());
  ASSERT_EQ(
      run("openssl pkeyutl -decrypt -inkey " + d + "rsa.pem" + oaep + " -in " + d + "ours.bin -out " + d + "ours.txt"),
      0);
  EXPECT_EQ(readFileBytes(dir / "ours.txt"), message);
  ASSERT_EQ(run("openssl pkeyutl -encrypt -pubin -inkey " + d + "rsa.pub.pem" + oaep + " -in " + d + "message -out " +
                d + "theirs.bin"),
            0);
  EXPECT_EQ(SecKeyCreateDecryptedData(rsa, A::rsaEncryptionOAEPSHA256, readFileBytes(dir / "theirs.bin"), nullptr),
            message);
}

}  // namespace
