// The stand-in's device checks against the platform's own key operations: what the application
// signs and decrypts through platform/security must be what the service verifies and encrypts.

#include "service/DeviceCrypto.h"

#include "platform/foundation/Environment.h"
#include "platform/security/SecKey.h"

#include <gtest/gtest.h>

namespace {

SecKeyRef makeKey(SecKeyType type, int bits) {
  SecKeyAttributes attributes;
  attributes.keyType = type;
  attributes.keySizeInBits = bits;
  std::optional<NSError> error;
  return SecKeyCreateRandomKey(attributes, &error);
}

standin::PublicKey publicOf(const SecKeyRef& key) {
  std::optional<NSError> error;
  auto bytes = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(key), &error);
  return bytes ? standin::parsePublicKey(*bytes) : nullptr;
}

TEST(DeviceInteropTest, PlatformSignaturesVerifyAtTheService) {
  auto environment = Environment::make();
  auto rsa = makeKey(SecKeyType::rsa, 2048);
  auto ec = makeKey(SecKeyType::ecSECPrimeRandom, 256);
  ASSERT_TRUE(rsa && ec);
  Data challenge = standin::randomBytes(32);
  std::optional<NSError> error;
  struct Case {
    const char* oid;
    SecKeyAlgorithm algorithm;
    bool pss;
  };
  const Case cases[] = {{"2.16.840.1.101.3.4.2.1", SecKeyAlgorithm::rsaSignatureMessagePKCS1v15SHA256, false},
                        {"2.16.840.1.101.3.4.2.1", SecKeyAlgorithm::rsaSignatureMessagePSSSHA256, true},
                        {"2.16.840.1.101.3.4.2.3", SecKeyAlgorithm::rsaSignatureMessagePSSSHA512, true},
                        {"1.3.14.3.2.26", SecKeyAlgorithm::rsaSignatureMessagePKCS1v15SHA1, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.oid);
    auto signature = SecKeyCreateSignature(rsa, c.algorithm, challenge, &error);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(standin::verifyChallengeSignature(publicOf(rsa), c.oid, c.pss, challenge, *signature));
  }
  auto ecSignature = SecKeyCreateSignature(ec, SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, challenge, &error);
  ASSERT_TRUE(ecSignature);
  EXPECT_TRUE(standin::verifyChallengeSignature(publicOf(ec), "2.16.840.1.101.3.4.2.1", false, challenge, *ecSignature));
}

TEST(DeviceInteropTest, ServiceEncryptedCodesDecryptOnThePlatform) {
  auto environment = Environment::make();
  Data code{'0', '4', '2', '4', '2', '7'};
  std::optional<NSError> error;
  auto rsa = makeKey(SecKeyType::rsa, 2048);
  auto rsaBlob = standin::encryptForDevice(publicOf(rsa), code);
  ASSERT_TRUE(rsaBlob);
  EXPECT_EQ(SecKeyCreateDecryptedData(rsa, SecKeyAlgorithm::rsaEncryptionOAEPSHA256, *rsaBlob, &error), code);
  auto ec = makeKey(SecKeyType::ecSECPrimeRandom, 256);
  auto ecBlob = standin::encryptForDevice(publicOf(ec), code);
  ASSERT_TRUE(ecBlob);
  EXPECT_EQ(SecKeyCreateDecryptedData(ec, SecKeyAlgorithm::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, *ecBlob,
                                      &error),
            code);
}

}  // namespace
