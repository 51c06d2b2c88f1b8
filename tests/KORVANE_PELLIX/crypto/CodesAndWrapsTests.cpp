#include "KORVANE_PELLIX/crypto/AES256.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

TEST(VerticalCodeCalculateTest, FirstFourBytesOfTheJoinedHashes) {
  const Data abc = dataFromString("abc");
  const std::pair<std::vector<Data>, const char*> cases[] = {
      {{}, "E3B0-C442"},
      {{abc}, "BA78-16BF"},
      {{dataFromString("ab"), dataFromString("c")}, "BA78-16BF"},  // joined, not hashed one by one
  };
  for (const auto& [hashes, expected] : cases) EXPECT_EQ(VerticalCodeCalculate::calculate(hashes), expected);
  const Data a(32, 0x01), b(32, 0x02);
  EXPECT_NE(VerticalCodeCalculate::calculate({a, b}), VerticalCodeCalculate::calculate({b, a}));
}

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
  EXPECT_EQ(blob.size(), 12 + secret.size() + 16);
  EXPECT_NE(AES256::encrypt(secret, key).value(), blob) << "the IV must be fresh";
  EXPECT_EQ(AES256::decrypt(blob, key), secret);

  Data otherKey = key;
  otherKey[0] ^= 1;
  Data tampered = blob;
  tampered.back() ^= 1;
  Data flippedIV = blob;
  flippedIV[0] ^= 1;
  for (const auto& [what, b, k] : {std::tuple{"other key", blob, otherKey}, std::tuple{"tampered tag", tampered, key},
                                   std::tuple{"changed IV", flippedIV, key},
                                   std::tuple{"too short", Data(blob.begin(), blob.begin() + 27), key},
                                   std::tuple{"short key", blob, Data(16, 1)}})
    EXPECT_FALSE(AES256::decrypt(b, k)) << what;
  EXPECT_FALSE(AES256::encrypt(secret, Data(31, 0)));
}

TEST(SwKeyConvertTest, PublicKeysGoOutAsSubjectPublicKeyInfo) {
  auto environment = makeDevice();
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
    EXPECT_EQ(cursor, spki.data() + spki.size());
    unsigned char* again = nullptr;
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
    EXPECT_EQ(exported.find('\n'), std::string::npos);
    EXPECT_EQ(dataFromBase64(exported), spki);
  }
  EXPECT_FALSE(SwKeyConvert::publicKeyInfo(nullptr));
  EXPECT_FALSE(SwKeyConvert::rsaPrivateKeyFromPKCS1(dataFromString("not a key")));
}

}  // namespace
