#include "service/DeviceCrypto.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

using namespace standin;

// Sole owner of an OpenSSL key, freed at the end of the test. A copy would free the same key
// twice, so a Key is built in place and only its raw pointer is handed to the helpers.
struct Key {
  EVP_PKEY* key;
  ~Key() { EVP_PKEY_free(key); }
};

// With a null output pointer i2d_PUBKEY allocates the buffer itself, which is why it is copied and
// then released with OPENSSL_free. The result names the key's algorithm, so one form serves both
// RSA and EC.
Bytes spki(EVP_PKEY* key) {
  unsigned char* out = nullptr;
  int length = i2d_PUBKEY(key, &out);
  Bytes der(out, out + length);
  OPENSSL_free(out);
  return der;
}

// For an RSA key i2d_PublicKey writes only the modulus and exponent, with no algorithm identifier
// around them, so the parser has to recognise this shape separately.
Bytes pkcs1(EVP_PKEY* key) {
  unsigned char* out = nullptr;
  int length = i2d_PublicKey(key, &out);
  Bytes der(out, out + length);
  OPENSSL_free(out);
  return der;
}

// What the device does, written directly on OpenSSL so the stand-in is checked against it.
Bytes deviceSign(EVP_PKEY* key, const char* digest, bool pss, const Bytes& challenge) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_sign_init(context);
  Bytes input = challenge;
  // EVP_PKEY_sign does not hash its input. For RSA the challenge is therefore digested here first;
  // for EC the challenge itself is signed as if it were the digest, so `digest` may be null and
  // `pss` has no effect.
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
    const EVP_MD* md = EVP_get_digestbyname(digest);
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(challenge.data(), challenge.size(), hash, &length, md, nullptr);
    input.assign(hash, hash + length);
    EVP_PKEY_CTX_set_signature_md(context, md);
    EVP_PKEY_CTX_set_rsa_padding(context, pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING);
    if (pss) {
      // The salt is as long as the digest, for example 32 bytes with SHA-256, and the mask uses
      // the same digest. A verifier that insists on other PSS parameters would reject the
      // signature.
      EVP_PKEY_CTX_set_rsa_pss_saltlen(context, RSA_PSS_SALTLEN_DIGEST);
      EVP_PKEY_CTX_set_rsa_mgf1_md(context, md);
    }
  }
  // The first call only reports the largest possible size. The second sets the real one, which for
  // a DER-encoded ECDSA signature can be smaller, so the buffer is trimmed to leave no trailing
  // bytes.
  size_t size = 0;
  EVP_PKEY_sign(context, nullptr, &size, input.data(), input.size());
  Bytes signature(size);
  EVP_PKEY_sign(context, signature.data(), &size, input.data(), input.size());
  signature.resize(size);
  EVP_PKEY_CTX_free(context);
  return signature;
}

TEST(DeviceCryptoTest, ChallengeSignaturesOfEveryDigestAndPadding) {
  Key rsa{EVP_RSA_gen(2048)};
  Key ec{EVP_EC_gen("P-256")};
  // The key goes in once as Base64 text and below as raw DER, which covers both overloads of
  // parsePublicKey.
  auto rsaKey = parsePublicKey(base64(spki(rsa.key)));
  ASSERT_TRUE(rsaKey);
  ASSERT_TRUE(parsePublicKey(pkcs1(rsa.key))) << "PKCS#1 is accepted too";
  auto ecKey = parsePublicKey(spki(ec.key));
  ASSERT_TRUE(ecKey);
  const std::pair<const char*, const char*> digests[] = {{"1.3.14.3.2.26", "SHA1"},
                                                         {"2.16.840.1.101.3.4.2.4", "SHA224"},
                                                         {"2.16.840.1.101.3.4.2.1", "SHA256"},
                                                         {"2.16.840.1.101.3.4.2.2", "SHA384"},
                                                         {"2.16.840.1.101.3.4.2.3", "SHA512"}};
  Bytes challenge = randomBytes(32);
  for (auto [oid, name] : digests) {
    for (bool pss : {false, true}) {
      SCOPED_TRACE(std::string(name) + (pss ? " PSS" : " v1.5"));
      Bytes signature = deviceSign(rsa.key, name, pss, challenge);
      EXPECT_TRUE(verifyChallengeSignature(rsaKey, oid, pss, challenge, signature));
      EXPECT_FALSE(verifyChallengeSignature(rsaKey, oid, !pss, challenge, signature)) << "padding is not guessed";
      Bytes other = challenge;
      // Flipping a single bit of the challenge must be enough to make the signature fail.
      other[0] ^= 1;
      EXPECT_FALSE(verifyChallengeSignature(rsaKey, oid, pss, other, signature));
    }
  }
  // The 32-byte challenge has the length of a SHA-256 digest, so it can be signed directly; the
  // verifier must not hash it again for an EC key.
  Bytes ecSignature = deviceSign(ec.key, nullptr, false, challenge);
  EXPECT_TRUE(verifyChallengeSignature(ecKey, "2.16.840.1.101.3.4.2.1", false, challenge, ecSignature));
  EXPECT_FALSE(verifyChallengeSignature(ecKey, "2.16.840.1.101.3.4.2.1", false, randomBytes(32), ecSignature));
  EXPECT_FALSE(verifyChallengeSignature(rsaKey, "1.2.3", false, challenge, ecSignature)) << "unknown OID";
  EXPECT_FALSE(verifyChallengeSignature(rsaKey, "2.16.840.1.101.3.4.2.1", false, challenge, {}));
  EXPECT_FALSE(parsePublicKey(std::string_view("not base64!")));
  EXPECT_FALSE(parsePublicKey(Bytes{0x30, 0x03, 0x02, 0x01, 0x01}));
}

TEST(DeviceCryptoTest, OneTimeCodeIsOAEPWithSHA256) {
  Key rsa{EVP_RSA_gen(2048)};
  auto blob = encryptForDevice(parsePublicKey(spki(rsa.key)), Bytes{'4', '2', '1', '0', '9', '9'});
  ASSERT_TRUE(blob);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(rsa.key, nullptr);
  EVP_PKEY_decrypt_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256());
  EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256());
  // A 2048-bit key works on blocks of 256 bytes, so no plaintext can be longer. `length` goes in
  // as the capacity and comes back as the plaintext length, 6 for this code.
  Bytes out(256);
  size_t length = out.size();
  ASSERT_EQ(EVP_PKEY_decrypt(context, out.data(), &length, blob->data(), blob->size()), 1);
  EVP_PKEY_CTX_free(context);
  out.resize(length);
  EXPECT_EQ(std::string(out.begin(), out.end()), "421099");
}

TEST(DeviceCryptoTest, EciesBlobHasThePointCiphertextAndTag) {
  Key ec{EVP_EC_gen("P-256")};
  Bytes code{'1', '2', '3', '4', '5', '6'};
  auto blob = encryptForDevice(parsePublicKey(spki(ec.key)), code);
  ASSERT_TRUE(blob);
  // An uncompressed P-256 point takes 1 + 32 + 32 = 65 bytes, the ciphertext is as long as the
  // code and the GCM tag adds 16: 65 + 6 + 16 = 87.
  ASSERT_EQ(blob->size(), 65 + code.size() + 16);
  EXPECT_EQ((*blob)[0], 0x04) << "uncompressed ephemeral point first";
}

TEST(DeviceCryptoTest, VerificationCodeAndBase64) {
  // With no parts the digest is that of zero bytes. Its first four bytes, in upper-case hex with a
  // dash in the middle, form the code.
  EXPECT_EQ(verificationCode({}), "E3B0-C442");
  // The parts are joined with nothing between them, so "ab" and "c" hash exactly as "abc" does.
  EXPECT_EQ(verificationCode({Bytes{'a', 'b'}, Bytes{'c'}}), "BA78-16BF") << "SHA-256 of the concatenation";
  EXPECT_EQ(base64(Bytes{'f', 'o', 'o', 'b'}), "Zm9vYg==");
  EXPECT_EQ(unbase64("Zm9vYg=="), (Bytes{'f', 'o', 'o', 'b'}));
  // The four cases are padding cut short, a character outside the alphabet, data after padding,
  // and a lone character that cannot make up a byte.
  for (auto bad : {"Zm9vYg=", "Zm9v!g==", "Zg==Zm9v", "Z==="}) EXPECT_FALSE(unbase64(bad)) << bad;
  EXPECT_EQ(newToken().size(), 43u);
}

}  // namespace

namespace {

// Turns ordinary Base64 into the URL form that JWS uses: '+' becomes '-', '/' becomes '_' and the
// padding is dropped.
std::string base64url(const std::string& bytes) {
  std::string text = base64(Bytes(bytes.begin(), bytes.end()));
  for (auto& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

/// A compact JWS over `header` and `payload` signed with `key` (P-256), as the identity service
/// issues its evidence: the signature as r || s.
std::string es256Token(EVP_PKEY* key, const std::string& header, const std::string& payload) {
  const std::string input = base64url(header) + "." + base64url(payload);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
  size_t size = 0;
  EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  Bytes der(size);
  // This call overwrites `size` with the true DER length, and that value, not der.size(), must be
  // passed to the parser below.
  EVP_DigestSign(context, der.data(), &size, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  EVP_MD_CTX_free(context);
  const unsigned char* at = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(size));
  // DER integers vary in length, while the token needs exactly 32 bytes for each number.
  // BN_bn2binpad fills with leading zeros, so s always starts at offset 32 even when r is short.
  std::string raw(64, '\0');
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(raw.data()), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
  ECDSA_SIG_free(sig);
  return input + "." + base64url(raw);
}

std::string publicPEM(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  // BIO_get_mem_data points into the BIO's own buffer, so the text has to be copied before the BIO
  // is freed.
  std::string pem(data, static_cast<size_t>(length));
  BIO_free(bio);
  return pem;
}

TEST(DeviceCryptoTest, EvidenceTokensVerifyOnlyUnderTheIdentityServicesKey) {
  Key issuer{EVP_EC_gen("P-256")};
  Key other{EVP_EC_gen("P-256")};
  const std::string payload = R"({"sub":"subject-1","exp":2000000000})";
  const std::string good = es256Token(issuer.key, R"({"alg":"ES256","typ":"JWT"})", payload);
  // Success returns the decoded payload text unchanged, not merely a yes.
  EXPECT_EQ(verifyES256Token(good, publicPEM(issuer.key)), payload);

  std::string tampered = good;
  // The offset of 2 lands on the second character of the payload part. There 'y' becomes 'x',
  // still valid Base64url, so the refusal has to come from the signature and not from decoding.
  tampered[tampered.find('.') + 2] ^= 1;
  // The tokens with another `alg` or a header that is not JSON carry a genuine signature by the
  // right key, so only a check of the header can refuse them. The later cases break the structure:
  // two parts, four parts, or a signature cut from 86 characters to 82, which leaves 61 of its 64
  // bytes.
  const std::pair<std::string, std::string> refused[] = {
      {good, publicPEM(other.key)},
      {es256Token(issuer.key, R"({"alg":"none"})", payload), publicPEM(issuer.key)},
      {es256Token(issuer.key, R"({"alg":"HS256"})", payload), publicPEM(issuer.key)},
      {es256Token(issuer.key, "not json", payload), publicPEM(issuer.key)},
      {tampered, publicPEM(issuer.key)},
      {good.substr(0, good.rfind('.')), publicPEM(issuer.key)},
      {good + ".extra", publicPEM(issuer.key)},
      {good.substr(0, good.size() - 4), publicPEM(issuer.key)},
      {good, ""},
      {good, "-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n"},
      {std::string(1 << 20, 'A') + ".." + std::string(1 << 20, 'B'), publicPEM(issuer.key)},
  };
  for (size_t i = 0; i < std::size(refused); ++i)
    EXPECT_FALSE(verifyES256Token(refused[i].first, refused[i].second)) << "case " << i;
}

}  // namespace
