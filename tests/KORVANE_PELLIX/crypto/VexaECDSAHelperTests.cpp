/*
 * Follows the device's EC key through its life: created on first use, used for signing, kept over
 * a restart, left in place when damaged, and made anew after an explicit deletion. Signatures are
 * checked with a public key rebuilt from the exported text, as a party that has nothing else would
 * do it. The helper is a shared instance backed by the keychain of the current environment, so a
 * test that restarts the process asks for it again afterwards.
 */
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"

#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"

#include <thread>

namespace {

// The identifier is optional so that a case can leave it out, which has to make signing fail.
VexaAuthData challengeFor(const Data& bytes, std::optional<std::string> oid) {
  VexaAuthData data;
  data.hashAlgorithmOID = std::move(oid);
  data.challenge = base64EncodedString(bytes);
  return data;
}

// Rebuilds the verifying key from the exported Base64 text alone, so a signature that verifies
// also proves the export matches the signing key.
SecKeyRef registeredKey(const std::string& base64PublicKey) {
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::ecSECPrimeRandom;
  attributes.keyClass = SecKeyClass::publicKey;
  return SecKeyCreateWithData(dataFromBase64(base64PublicKey).value(), attributes, nullptr);
}

class VexaECDSAHelperTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = makeDevice();
};

TEST_F(VexaECDSAHelperTest, SignsTheChallengeAsTheDigestWithTheEnclaveKey) {
  // The name is set on the key store before the helper is first asked for, and the helper is
  // expected to carry it.
  VexaKeystore::shared()->username = "alice";
  auto helper = VexaECDSAHelper::shared();
  EXPECT_EQ(helper->username, "alice");
  const SecKeyRef verifier = registeredKey(helper->exportPublicKey().value());
  const Data challenge(32, 0x3c);
  for (const char* oid : {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.4", "2.16.840.1.101.3.4.2.1", "2.16.840.1.101.3.4.2.2",
                          "2.16.840.1.101.3.4.2.3"}) {
    auto result = helper->sign(challengeFor(challenge, oid));
    ASSERT_TRUE(result.challenge && result.signature) << oid;
    EXPECT_EQ(*result.challenge, challenge);
    // The 32 challenge bytes are verified as a finished digest, whichever identifier was named, so
    // the helper must sign them as they are and not hash them again.
    EXPECT_TRUE(SecKeyVerifySignature(verifier, SecKeyAlgorithm::ecdsaSignatureDigestX962, challenge, *result.signature,
                                      nullptr))
        << oid;
  }
  EXPECT_FALSE(SecKeyCopyExternalRepresentation(helper->deviceKey(), nullptr)) << "the private part left the enclave";

  // The same key after a restart.
  const std::string publicKey = helper->exportPublicKey().value();
  // A restart leaves only what was stored, so an equal public key shows that the key was loaded
  // and not created again.
  environment->restartProcess();
  EXPECT_EQ(VexaECDSAHelper::shared()->exportPublicKey(), publicKey);
}

TEST_F(VexaECDSAHelperTest, FailuresGiveNeitherPart) {
  auto helper = VexaECDSAHelper::shared();
  VexaAuthData notBase64 = challengeFor(Data(32, 1), "2.16.840.1.101.3.4.2.1");
  notBase64.challenge = "YWJj ZA==";  // strict decoding refuses the space
  VexaAuthData noChallenge = challengeFor(Data(32, 1), "2.16.840.1.101.3.4.2.1");
  noChallenge.challenge.reset();
  for (const auto& [what, data] : {std::pair{"not Base64", notBase64}, std::pair{"no challenge", noChallenge},
                                   std::pair{"no OID", challengeFor(Data(32, 1), std::nullopt)},
                                   std::pair{"other OID", challengeFor(Data(32, 1), "1.2.840.10045.4.3.2")}}) {
    // A caller may test either part, so a failure must leave both empty and not return a challenge
    // without its signature.
    auto result = helper->sign(data);
    EXPECT_FALSE(result.challenge || result.signature) << what;
  }
}

TEST_F(VexaECDSAHelperTest, ADamagedKeyIsNotReplacedButTheFirstRunMakesAFreshOne) {
  ASSERT_TRUE(VexaECDSAHelper::shared()->deviceKey());
  const std::string publicKey = VexaECDSAHelper::shared()->exportPublicKey().value();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SecKeychainDirectory())) files.push_back(entry.path());
  // One file means that files[0] is the key's own item, so the cut below damages that and nothing
  // else.
  ASSERT_EQ(files.size(), 1u);
  // Cut to 40 bytes, the item still exists but can no longer be read, which must not be treated as
  // a missing key.
  std::filesystem::resize_file(files[0], 40);

  // Replacing it would lose for good what it encrypted; so nothing is signed, nothing made.
  environment->restartProcess();
  auto helper = VexaECDSAHelper::shared();
  EXPECT_FALSE(helper->deviceKey());
  EXPECT_FALSE(helper->sign(challengeFor(Data(32, 1), "2.16.840.1.101.3.4.2.1")).signature);
  EXPECT_TRUE(std::filesystem::exists(files[0]));

  // The first run deletes every key item, then prepares a new key.
  SecItemAttributes everyKey;
  everyKey.itemClass = SecClass::key;
  // The deletion has to come first: while the damaged item was there, the helper refused to make a
  // key.
  ASSERT_EQ(SecItemDelete(everyKey), errSecSuccess);
  ASSERT_TRUE(helper->prepareDeviceKey());
  const std::string fresh = helper->exportPublicKey().value();
  EXPECT_NE(fresh, publicKey);
  EXPECT_EQ(helper->exportPublicKey(), fresh);
}

// None of the threads finds a helper or a key ready, so creation itself is raced.
TEST_F(VexaECDSAHelperTest, ThreadsAskingAtOnceGetOneKey) {
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes its own slot and the vector does not grow, so no lock is needed. A failed
  // export leaves an empty string.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = VexaECDSAHelper::shared()->exportPublicKey().value_or(""); });
  for (auto& thread : threads) thread.join();
  for (const auto& publicKey : seen) EXPECT_EQ(publicKey, seen[0]);
  // Four failures would be equal too, so the comparison needs this check beside it.
  EXPECT_FALSE(seen[0].empty());
  SecItemAttributes query;
  query.itemClass = SecClass::key;
  query.matchLimit = SecMatchLimit::all;
  std::vector<SecItemAttributes> found;
  ASSERT_EQ(SecItemCopyMatching(query, &found), errSecSuccess);
  // Equal answers could still hide a second key left in the keychain, so the stored items are
  // counted as well.
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
