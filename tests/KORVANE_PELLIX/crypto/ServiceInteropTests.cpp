/*
 * Passes signatures, sealed codes and verification codes straight between the device's crypto
 * classes and the service's functions. Public keys travel as the exported Base64 text and are
 * parsed by the service, so each exchange also tests the key format. The device side is reached
 * through shared instances, so a key pair has to be generated, or a flag set, before the call that
 * depends on it.
 */
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/UserDefaults.h"
#include "service/DeviceCrypto.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"

// The service stand-in checks the device with its own OpenSSL code; here the two meet without
// the network in between, so a disagreement shows as one failed case, not a refused activation.
namespace {

// Parameters that are present, even as empty text, select PSS; left unset, the RSA key signs with
// PKCS#1 v1.5.
VexaAuthData challengeFor(const Data& bytes, const char* oid, bool pss) {
  VexaAuthData data;
  data.hashAlgorithmOID = oid;
  if (pss) data.signAlgoParams = "";
  data.challenge = base64EncodedString(bytes);
  return data;
}

const char* const kOIDs[] = {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.4", "2.16.840.1.101.3.4.2.1",
                             "2.16.840.1.101.3.4.2.2", "2.16.840.1.101.3.4.2.3"};

class ServiceInteropTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = makeDevice();
  const Data challenge = dataFromString("0123456789abcdef0123456789abcdef");
};

// Five identifiers with two paddings give ten RSA signatures, and the EC key adds one for each
// identifier.
TEST_F(ServiceInteropTest, TheServiceAcceptsTheDeviceSignatures) {
  auto rsa = VexaRSAHelper::shared();
  EXPECT_TRUE(rsa->generateKeyPair());
  const auto rsaKey = standin::parsePublicKey(SwKeyConvert::exportPublicKey(rsa->privateKey->key).value());
  auto ec = VexaECDSAHelper::shared();
  const auto ecKey = standin::parsePublicKey(ec->exportPublicKey().value());
  ASSERT_TRUE(rsaKey && ecKey);
  for (const char* oid : kOIDs) {
    for (bool pss : {false, true}) {
      auto signature = rsa->calculateSignature(challengeFor(challenge, oid, pss));
      ASSERT_TRUE(signature) << oid;
      EXPECT_TRUE(standin::verifyChallengeSignature(rsaKey, oid, pss, challenge, *standin::unbase64(*signature)))
          << oid << (pss ? " PSS" : " PKCS#1");
      // The same signature checked under the other padding must fail, or the check above would not
      // show which padding was used.
      EXPECT_FALSE(standin::verifyChallengeSignature(rsaKey, oid, !pss, challenge, *standin::unbase64(*signature)))
          << oid << " padding confused";
    }
    // The EC helper returns raw signature bytes, so they need no Base64 step as the RSA ones do.
    // Padding has no meaning here, hence false.
    auto signed_ = ec->sign(challengeFor(challenge, oid, false));
    ASSERT_TRUE(signed_.signature) << oid;
    EXPECT_TRUE(standin::verifyChallengeSignature(ecKey, oid, false, challenge, *signed_.signature)) << oid;
  }
}

TEST_F(ServiceInteropTest, TheDeviceOpensTheServicesOneTimeCodes) {
  auto rsa = VexaRSAHelper::shared();
  EXPECT_TRUE(rsa->generateKeyPair());
  auto keystore = VexaKeystore::shared();
  struct Case {
    const char* what;
    bool ecKey;
    std::string code;
  };
  for (const Case& c : {Case{"RSA", false, "583920"}, Case{"EC", true, "110477"}}) {
    const std::string publicKey = c.ecKey ? VexaECDSAHelper::shared()->exportPublicKey().value()
                                          : SwKeyConvert::exportPublicKey(rsa->privateKey->key).value();
    auto sealed = standin::encryptForDevice(standin::parsePublicKey(publicKey), Data(c.code.begin(), c.code.end()));
    ASSERT_TRUE(sealed) << c.what;
    // currentOTP takes no argument: it reads the sealed code from this defaults entry.
    UserDefaults::standard().set(standin::base64(*sealed), "otpEncrypted");
    // This flag chooses the private key used for opening, so it must match the public key the code
    // was sealed to.
    keystore->isSendEcKeyToServer = c.ecKey;
    EXPECT_EQ(keystore->currentOTP(), c.code) << c.what;
  }
}

TEST_F(ServiceInteropTest, BothSidesShowTheSameVerificationCode) {
  // The list holds the same two hashes in both orders, and items of 3, 32 and 48 bytes, so both
  // sides must join them alike without assuming a fixed length.
  const std::vector<std::vector<Data>> lists = {
      {}, {Data(32, 1)}, {Data(32, 1), Data(48, 2)}, {Data(48, 2), Data(32, 1)}, {dataFromString("abc")}};
  for (const auto& hashes : lists)
    EXPECT_EQ(VerticalCodeCalculate::calculate(hashes), standin::verificationCode(hashes));
}

}  // namespace
