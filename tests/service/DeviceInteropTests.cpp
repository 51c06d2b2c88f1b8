// The stand-in's device checks against the platform's own key operations: what the application
// signs and decrypts through platform/security must be what the service verifies and encrypts.

#include "service/DeviceCrypto.h"
#include "service/StandIn.h"
#include "tests/service/StandInFixture.h"

#include "platform/foundation/Bundle.h"

#include "platform/foundation/Environment.h"
#include "platform/security/SecKey.h"

#include <gtest/gtest.h>

namespace {

// The error is dropped, so a failed creation shows only as an empty reference, which callers have
// to test for.
SecKeyRef makeKey(SecKeyType type, int bits) {
  SecKeyAttributes attributes;
  attributes.keyType = type;
  attributes.keySizeInBits = bits;
  std::optional<NSError> error;
  return SecKeyCreateRandomKey(attributes, &error);
}

// The platform exports a bare key, PKCS#1 for RSA and an uncompressed point for EC, and
// parsePublicKey has to take both. A failed export gives a null key, which then shows up as a
// failed check in the test.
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
  // The OID names only the digest; the padding travels separately in `pss`. The first two rows
  // share an OID and differ in padding alone, so the service cannot infer one from the other.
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
  // The digest variant signs the 32 challenge bytes as they are. The message variant would hash
  // them first, and the service, which treats an EC challenge as the digest, would refuse the
  // result.
  auto ecSignature = SecKeyCreateSignature(ec, SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, challenge, &error);
  ASSERT_TRUE(ecSignature);
  EXPECT_TRUE(
      standin::verifyChallengeSignature(publicOf(ec), "2.16.840.1.101.3.4.2.1", false, challenge, *ecSignature));
}

TEST(DeviceInteropTest, ServiceEncryptedCodesDecryptOnThePlatform) {
  auto environment = Environment::make();
  // The leading zero matters: a code handled as a number anywhere on the way would come back as
  // five digits.
  Data code{'0', '4', '2', '4', '2', '7'};
  std::optional<NSError> error;
  auto rsa = makeKey(SecKeyType::rsa, 2048);
  auto rsaBlob = standin::encryptForDevice(publicOf(rsa), code);
  ASSERT_TRUE(rsaBlob);
  EXPECT_EQ(SecKeyCreateDecryptedData(rsa, SecKeyAlgorithm::rsaEncryptionOAEPSHA256, *rsaBlob, &error), code);
  auto ec = makeKey(SecKeyType::ecSECPrimeRandom, 256);
  auto ecBlob = standin::encryptForDevice(publicOf(ec), code);
  ASSERT_TRUE(ecBlob);
  // The key and IV are both derived from the shared secret here. If the two sides derived them
  // differently the GCM tag would not match and no plaintext would come back.
  EXPECT_EQ(SecKeyCreateDecryptedData(ec, SecKeyAlgorithm::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, *ecBlob,
                                      &error),
            code);
}

TEST(DeviceInteropTest, SeededDeviceAnswersChallengesAndOneTimeCodes) {
  auto environment = Environment::make();
  // A constant clock keeps time from passing during the test, so nothing can expire between the
  // steps.
  auto service = standin::StandIn::start(standin::Config::forTests([] { return 1798761600.0; }));
  ASSERT_TRUE(service);
  auto kak = makeKey(SecKeyType::rsa, 2048);
  std::optional<NSError> error;
  auto publicBytes = SecKeyCopyExternalRepresentation(SecKeyCopyPublicKey(kak), &error);
  service->seedOwner(standin::OwnerSeed{"alice", "pw", "device-1", "vendor-1"});
  // The service receives only the public half, as Base64 of the platform's own export. The private
  // key stays in the test, which therefore plays the device in every step below.
  auto seeded = service->seedActivatedDevice(
      standin::DeviceSeed{"alice", "device-1", "vendor-1", standin::base64(*publicBytes), "fcm-1"});
  ASSERT_TRUE(seeded);
  EXPECT_EQ(service->lookupToken(seeded->accessToken)->scope, "session");
  EXPECT_EQ(service->lookupToken(seeded->refreshToken)->scope, "refresh");

  // Opens a Base64 blob with the device's private key, as the application would to read its
  // one-time code.
  auto decrypt = [&](const std::string& blob) {
    auto plain =
        SecKeyCreateDecryptedData(kak, SecKeyAlgorithm::rsaEncryptionOAEPSHA256, *standin::unbase64(blob), &error);
    return std::string(plain->begin(), plain->end());
  };
  std::string otp = decrypt(seeded->otpEncrypted);
  EXPECT_EQ(otp.size(), 6u);
  std::string next;
  // A correct code with rotation on is accepted and replaced at once; `next` receives the
  // replacement, encrypted for the same device key.
  EXPECT_EQ(service->checkDeviceOTP("device-1", otp, /*rotate=*/true, &next), standin::OTPCheck::ok);
  EXPECT_EQ(service->checkDeviceOTP("device-1", otp, /*rotate=*/false), standin::OTPCheck::wrong) << "rotated";
  // The replacement is usable only after decryption, which shows that rotation encrypts the new
  // code just as seeding did the first.
  EXPECT_EQ(service->checkDeviceOTP("device-1", decrypt(next), /*rotate=*/false), standin::OTPCheck::ok);
  // A device that was never seeded gets its own result, distinct from a wrong code.
  EXPECT_EQ(service->checkDeviceOTP("device-9", otp, false), standin::OTPCheck::unknownDevice);

  for (bool pss : {false, true}) {
    auto challenge = service->makeChallenge("device-1", "2.16.840.1.101.3.4.2.1", pss);
    // The extra parameters appear only for PSS; their absence tells the device to use PKCS#1 v1.5
    // padding.
    EXPECT_EQ(challenge.contains("signAlgoParams"), pss);
    // The challenge travels as Base64, but the signature covers the decoded bytes. Signing the
    // text instead would not verify.
    auto bytes = standin::unbase64(challenge["challenge"].get<std::string>());
    auto signature = SecKeyCreateSignature(
        kak, pss ? SecKeyAlgorithm::rsaSignatureMessagePSSSHA256 : SecKeyAlgorithm::rsaSignatureMessagePKCS1v15SHA256,
        *bytes, &error);
    std::string text = standin::base64(*signature);
    // The first successful check uses the challenge up, so the same signature is refused on the
    // next line. Each pass of the loop needs a new makeChallenge for that reason.
    EXPECT_TRUE(service->verifyDeviceSignature("device-1", text));
    EXPECT_FALSE(service->verifyDeviceSignature("device-1", text)) << "a challenge is answered once";
  }

  std::vector<std::pair<std::string, standin::JSON>> pushed;
  EXPECT_FALSE(service->push("alice", {{"transactionID", "t-1"}})) << "no push stand-in yet";
  // The sink captures `pushed` by reference, so the vector must exist for as long as the service
  // may push.
  service->setPushSink([&](const std::string& id, const standin::JSON& payload) { pushed.emplace_back(id, payload); });
  EXPECT_TRUE(service->push("alice", {{"transactionID", "t-1"}, {"x-cluster-name", "c1"}}));
  ASSERT_EQ(pushed.size(), 1u);
  // The owner's name is resolved to the push token given when the device was seeded, and the sink
  // sees that token, not "alice".
  EXPECT_EQ(pushed[0].first, "fcm-1");
  // A sink is set by now, so this refusal comes from the owner: "bob" was never seeded and has no
  // device to push to.
  EXPECT_FALSE(service->push("bob", {}));
}

TEST(StandInFixtureTest, BundlePinsTheRunsRootAndPointsAtTheStandIn) {
  auto environment = Environment::make();
  auto fixture = StandInFixture::start(*environment);
  ASSERT_TRUE(fixture);
  // Exactly one certificate may be pinned, and it must equal the root of this run's service byte
  // for byte. A leftover from another run would fail one of the two checks.
  auto pinned = Bundle::main().paths("der", "certificates");
  ASSERT_EQ(pinned.size(), 1u);
  EXPECT_EQ(dataContentsOfFile(pinned[0]), fixture->service().rootCertificateDER());
  auto plist = Bundle::main().path("vexaapi", "plist");
  ASSERT_TRUE(plist);
  auto text = dataContentsOfFile(*plist);
  ASSERT_TRUE(text);
  // The plist is searched as plain text for the service's origin, so the check does not depend on
  // which key holds it.
  EXPECT_NE(std::string(text->begin(), text->end()).find(fixture->service().origin()), std::string::npos);
  EXPECT_EQ(environment->device().systemTrustAnchors.size(), 2u);
  EXPECT_TRUE(fixture->problems().empty());
}

}  // namespace
