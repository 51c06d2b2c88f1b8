/*
 * Checks the short verification code, the password-based key wrap, raw AES and the key format
 * conversions against fixed vectors and against OpenSSL used directly. Where both directions
 * exist, output is fed back through the opposite call, and damaged or wrongly sized input must
 * give an empty result. The tests that create keys or wraps first make a device environment and
 * hold it until they end. The two groups meet at the private key: its PKCS#1 form is the kind of
 * secret the wrap is meant to carry.
 */
#include "KORVANE_PELLIX/crypto/AES256.h"
#include "KORVANE_PELLIX/crypto/CC.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// The code is the start of SHA-256 over the joined input, as upper-case hex in two groups. An
// empty list is valid and gives the hash of no bytes, E3B0C442, hence E3B0-C442.
TEST(VerticalCodeCalculateTest, FirstFourBytesOfTheJoinedHashes) {
  const Data abc = dataFromString("abc");
  const std::pair<std::vector<Data>, const char*> cases[] = {
      {{}, "E3B0-C442"},
      {{abc}, "BA78-16BF"},
      {{dataFromString("ab"), dataFromString("c")}, "BA78-16BF"},  // joined, not hashed one by one
  };
  for (const auto& [hashes, expected] : cases) EXPECT_EQ(VerticalCodeCalculate::calculate(hashes), expected);
  // Swapping two hashes must change the code, so callers have to keep the order of the list.
  const Data a(32, 0x01), b(32, 0x02);
  EXPECT_NE(VerticalCodeCalculate::calculate({a, b}), VerticalCodeCalculate::calculate({b, a}));
}

// Derives a key from a password and salt, seals a secret with it, then varies one input at a time
// to see that opening fails.
TEST(AES256Test, WrapOpensOnlyWithTheSameKeyAndBlob) {
  auto environment = makeDevice();
  const Data secret = dataFromString("PKCS#1 private key bytes");
  const Data key = AES256::deriveKey("123-456", "alice|device-uuid");
  ASSERT_EQ(key.size(), 32u);

  // The key is PBKDF2-HMAC-SHA256 with the decided rounds, as OpenSSL computes it.
  Data expected(32);
  const std::string password = "123-456", salt = "alice|device-uuid";
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                    static_cast<int>(AES256::pbkdf2Rounds), EVP_sha256(), 32, expected.data());
  EXPECT_EQ(key, expected);

  const Data blob = AES256::encrypt(secret, key).value();
  // The blob is a 12-byte IV, the ciphertext at the length of the secret, and a 16-byte tag: 12 +
  // 24 + 16 = 52 bytes here.
  EXPECT_EQ(blob.size(), 12 + secret.size() + 16);
  EXPECT_NE(AES256::encrypt(secret, key).value(), blob) << "the IV must be fresh";
  EXPECT_EQ(AES256::decrypt(blob, key), secret);

  Data otherKey = key;
  otherKey[0] ^= 1;
  Data tampered = blob;
  tampered.back() ^= 1;
  Data flippedIV = blob;
  flippedIV[0] ^= 1;
  // Each case departs from the working pair in one respect. The 27-byte blob is one short of IV
  // plus tag, 12 + 16 = 28, so it cannot hold even an empty secret.
  for (const auto& [what, b, k] :
       {std::tuple{"other key", blob, otherKey}, std::tuple{"tampered tag", tampered, key},
        std::tuple{"changed IV", flippedIV, key}, std::tuple{"too short", Data(blob.begin(), blob.begin() + 27), key},
        std::tuple{"short key", blob, Data(16, 1)}})
    EXPECT_FALSE(AES256::decrypt(b, k)) << what;
  EXPECT_FALSE(AES256::encrypt(secret, Data(31, 0)));
}

// Reads two digits at a time, so "0a1" gives the single byte 0x0a and the odd last digit is
// dropped. A pair that does not start as a hex number makes std::stoi throw.
Data hexBytes(const std::string& hex) {
  Data out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(CCTest, Aes256CBCAndECBMatchTheStandardAndOpenSSL) {
  // The AES-256 vectors of NIST SP 800-38A (F.1.5, F.2.5), first block.
  const Data key = hexBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Data iv = hexBytes("000102030405060708090a0b0c0d0e0f");
  const Data block = hexBytes("6bc1bee22e409f96e93d7e117393172a");
  EXPECT_EQ(CC::aes256ECB(CC::Operation::encrypt, block, key), hexBytes("f3eed1bdb5d2a03c064b5a7e3db181f8"));
  EXPECT_EQ(CC::aes256ECB(CC::Operation::decrypt, hexBytes("f3eed1bdb5d2a03c064b5a7e3db181f8"), key), block);

  // CBC pads and ECB does not: the same 16-byte block grows to 32 bytes here but stayed at 16
  // above.
  const Data sealed = CC::aes256CBC(CC::Operation::encrypt, block, key, iv).value();
  ASSERT_EQ(sealed.size(), 32u) << "a whole block gains a block of padding";
  EXPECT_EQ(Data(sealed.begin(), sealed.begin() + 16), hexBytes("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
  EXPECT_EQ(CC::aes256CBC(CC::Operation::decrypt, sealed, key, iv), block);

  // OpenSSL pads as we do and opens what we make.
  const Data text = dataFromString("thirty-three bytes of plain text!");
  // 33 bytes are padded with 15 more to three blocks, so ours holds 48 bytes.
  const Data ours = CC::aes256CBC(CC::Operation::encrypt, text, key, iv).value();
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  Data theirs(ours.size());
  int length = 0, last = 0;
  EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
  // With padding on, OpenSSL holds back the last block until the final call: this one yields 32
  // bytes and the final one the remaining byte, after checking the padding.
  EVP_DecryptUpdate(context, theirs.data(), &length, ours.data(), static_cast<int>(ours.size()));
  ASSERT_EQ(EVP_DecryptFinal_ex(context, theirs.data() + length, &last), 1);
  EVP_CIPHER_CTX_free(context);
  theirs.resize(static_cast<size_t>(length + last));
  EXPECT_EQ(theirs, text);

  // In CBC a flipped ciphertext bit flips the same bit one block later. The padding block is
  // sixteen bytes of 0x10, so its last byte becomes 0x11, or 17, which is more than a block and
  // must be refused.
  Data badPadding = sealed;
  badPadding[15] ^= 1;  // changes the last plaintext byte, the padding length
  const std::pair<const char*, std::optional<Data>> failures[] = {
      {"short key", CC::aes256CBC(CC::Operation::encrypt, text, Data(16, 1), iv)},
      {"short IV", CC::aes256CBC(CC::Operation::encrypt, text, key, Data(8, 0))},
      {"not whole blocks", CC::aes256CBC(CC::Operation::decrypt, Data(ours.begin(), ours.end() - 1), key, iv)},
      {"bad padding", CC::aes256CBC(CC::Operation::decrypt, badPadding, key, iv)},
      {"ECB, not whole blocks", CC::aes256ECB(CC::Operation::encrypt, text, key)},
  };
  for (const auto& [what, result] : failures) EXPECT_FALSE(result) << what;
}

TEST(SwKeyConvertTest, PublicKeysGoOutAsSubjectPublicKeyInfo) {
  auto environment = makeDevice();
  // The same checks run for an RSA and an elliptic curve key, as the two are encoded differently
  // inside the same outer structure.
  for (auto [type, bits] : {std::pair{SecKeyType::rsa, 2048}, std::pair{SecKeyType::ecSECPrimeRandom, 256}}) {
    SecKeyAttributes attributes;
    attributes.keyType = type;
    attributes.keySizeInBits = bits;
    SecKeyRef key = SecKeyCreateRandomKey(attributes, nullptr);
    const Data spki = SwKeyConvert::publicKeyInfo(key).value();

    // OpenSSL reads it as the same key it writes.
    const unsigned char* cursor = spki.data();
    EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size()));
    ASSERT_TRUE(parsed);
    // d2i_PUBKEY moves the cursor past what it read, so reaching the end proves that no stray
    // bytes follow the key.
    EXPECT_EQ(cursor, spki.data() + spki.size());
    unsigned char* again = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and the test has to release it
    // with OPENSSL_free.
    const int length = i2d_PUBKEY(parsed, &again);
    EXPECT_EQ(Data(again, again + length), spki);
    OPENSSL_free(again);
    EVP_PKEY_free(parsed);

    // And the platform, as the service does.
    SecKeyAttributes publicAttributes;
    publicAttributes.keyType = type;
    publicAttributes.keyClass = SecKeyClass::publicKey;
    EXPECT_EQ(SecKeyCopyExternalRepresentation(SecKeyCreateWithData(spki, publicAttributes, nullptr), nullptr),
              SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(key), nullptr));
    const std::string exported = SwKeyConvert::exportPublicKey(key).value();
    // The exported text must be one line of Base64, without the line breaks of PEM.
    EXPECT_EQ(exported.find('\n'), std::string::npos);
    EXPECT_EQ(dataFromBase64(exported), spki);
  }
  EXPECT_FALSE(SwKeyConvert::publicKeyInfo(nullptr));
  EXPECT_FALSE(SwKeyConvert::rsaPrivateKeyFromPKCS1(dataFromString("not a key")));
}

// Converts an RSA and an EC key to each supported form and back, comparing bytes, and checks that
// a form handed to the wrong converter is refused.
TEST(SwKeyConvertTest, KeysComeBackFromEachFormTheyGoOutIn) {
  auto environment = makeDevice();
  SecKeyAttributes rsaAttributes;
  // The default attributes are relied on to make an RSA key; the PKCS#1 export below would fail on
  // another type.
  SecKeyRef rsa = SecKeyCreateRandomKey(rsaAttributes, nullptr);
  SecKeyAttributes ecAttributes;
  ecAttributes.keyType = SecKeyType::ecSECPrimeRandom;
  ecAttributes.keySizeInBits = 256;
  SecKeyRef ec = SecKeyCreateRandomKey(ecAttributes, nullptr);

  const Data pkcs1Private = SwKeyConvert::rsaPrivateKeyPKCS1(rsa).value();
  EXPECT_EQ(SwKeyConvert::rsaPrivateKeyPKCS1(SwKeyConvert::rsaPrivateKeyFromPKCS1(pkcs1Private)), pkcs1Private);
  // PKCS#1 private export needs the private half of an RSA key: a public key gives nothing, and
  // neither does an EC key.
  EXPECT_FALSE(SwKeyConvert::rsaPrivateKeyPKCS1(SecKeyCopyPublicKey(rsa)));
  EXPECT_FALSE(SwKeyConvert::rsaPrivateKeyPKCS1(ec));

  const Data rsaPublic = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(rsa), nullptr).value();
  const Data ecPoint = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(ec), nullptr).value();
  const Data rsaInfo = SwKeyConvert::publicKeyInfo(rsa).value();
  const Data ecInfo = SwKeyConvert::publicKeyInfo(ec).value();
  EXPECT_EQ(SwKeyConvert::pkcs1FromPublicKeyInfo(rsaInfo), rsaPublic);
  EXPECT_EQ(SwKeyConvert::publicKeyInfoFromPKCS1(*SwKeyConvert::pkcs1FromPublicKeyInfo(rsaInfo)), rsaInfo);
  EXPECT_FALSE(SwKeyConvert::pkcs1FromPublicKeyInfo(rsaPublic)) << "PKCS#1 is no SubjectPublicKeyInfo";
  EXPECT_FALSE(SwKeyConvert::pkcs1FromPublicKeyInfo(ecInfo));

  // publicKeyFromDER has to tell four inputs apart by their content, wrapped or bare, RSA or EC.
  // Wrapped and bare input must end as the same key, so each pair expects the same bare bytes.
  const std::pair<Data, Data> forms[] = {
      {rsaInfo, rsaPublic}, {rsaPublic, rsaPublic}, {ecInfo, ecPoint}, {ecPoint, ecPoint}};
  for (const auto& [der, expected] : forms)
    EXPECT_EQ(SecKeyCopyExternalRepresentation(SwKeyConvert::publicKeyFromDER(der), nullptr), expected);
  // One missing byte leaves the outer length larger than the data, so the key must be refused and
  // not read in part.
  EXPECT_FALSE(SwKeyConvert::publicKeyFromDER(Data(rsaInfo.begin(), rsaInfo.end() - 1)));
  EXPECT_FALSE(SwKeyConvert::publicKeyFromDER({}));
}

}  // namespace
