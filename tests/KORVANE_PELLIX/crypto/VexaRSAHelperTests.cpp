/*
 * Drives VexaRSAHelper through key generation, signing, storage and recovery, and judges
 * signatures from the outside: they are verified with a public key rebuilt from its exported
 * Base64 text, not with the helper's own key object. Most tests sign the same fixture challenge,
 * which challengeFor packs into a VexaAuthData. Tests that simulate a restart call restartProcess
 * and then fetch the shared helper again, so a key that still works must have come from a store or
 * from a wrap passed in. Failures are injected through the keychain settings or the file system
 * and are expected back as empty results plus log lines.
 */
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"

#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"

#include <fstream>
#include <iterator>

namespace {

using A = SecKeyAlgorithm;

/// What the service does with the "kakPublicKey" it receives.
SecKeyRef servicesCopy(const std::string& base64PublicKey) {
  SecKeyAttributes attributes;
  attributes.keyType = SecKeyType::rsa;
  attributes.keyClass = SecKeyClass::publicKey;
  // Text that does not decode gives a null key instead of throwing. The null last argument drops
  // the reason if the bytes make no RSA key.
  auto bytes = dataFromBase64(base64PublicKey);
  return bytes ? SecKeyCreateWithData(*bytes, attributes, nullptr) : nullptr;
}

// The bytes go in as Base64, while the tests later verify against the raw bytes. An OID or params
// passed as nullopt stays absent, which is not the same as an empty string: empty params select
// PSS padding.
VexaAuthData challengeFor(const Data& bytes, std::optional<std::string> oid, std::optional<std::string> params) {
  VexaAuthData data;
  data.hashAlgorithmOID = std::move(oid);
  data.signAlgoParams = std::move(params);
  data.challenge = base64EncodedString(bytes);
  return data;
}

// Members are initialised in the order they are declared, so makeDevice has set up the environment
// before VexaRSAHelper::shared() is first asked for. Keep environment above helper.
class VexaRSAHelperTest : public ::testing::Test {
 protected:
  // Needs a key pair in memory, since it goes through helper->privateKey. After a restart that
  // pointer is null, so tests export the public key before they restart.
  std::string SwKeyConvertExport() { return SwKeyConvert::exportPublicKey(helper->privateKey->key).value(); }
  std::shared_ptr<Environment> environment = makeDevice();
  // Reassigned after restartProcess; without that a test would go on using the helper, and the key
  // in memory, of the earlier run.
  std::shared_ptr<VexaRSAHelper> helper = VexaRSAHelper::shared();
  const Data challenge = dataFromString("service challenge 7f3a");
};

// A pair that cannot be made is reported, and the earlier one goes with it: nothing signs or
// exports a key a caller would take for the new one.
TEST_F(VexaRSAHelperTest, AFailedGenerationKeepsNoPair) {
  // A pair has to exist first, or the null privateKey below would only show that none was ever
  // made.
  ASSERT_TRUE(helper->generateKeyPair());
  SecKeychainSetFailures({.keysCannotBeMade = true});
  EXPECT_FALSE(helper->generateKeyPair());
  EXPECT_FALSE(helper->privateKey);
  // With no key in memory the helper can fall back on a stored one, but nothing was saved in this
  // test, so there is nothing to sign with.
  EXPECT_FALSE(helper->calculateSignature(challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt)));
  const auto first = helper->calculateKakForFirstActivate(
      challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt), "123456789012", "alice", "uuid-1");
  EXPECT_FALSE(first.kakPublicKey);
  EXPECT_NE(logFileContents().find("cannot make the key pair"), std::string::npos);
  // Default settings lift the injected failure. The same helper must then work again without a
  // restart.
  SecKeychainSetFailures({});
  EXPECT_TRUE(helper->generateKeyPair());
  EXPECT_TRUE(helper->privateKey);
}

TEST_F(VexaRSAHelperTest, SignsWithTheDigestAndPaddingTheChallengeNames) {
  EXPECT_TRUE(helper->generateKeyPair());
  ASSERT_TRUE(helper->privateKey);
  const SecKeyRef verifier = servicesCopy(SwKeyConvertExport());
  // The expected algorithm is handed to the verifier, not read from the helper. A signature made
  // with another digest or padding does not verify under it, so the check shows which algorithm
  // was really used.
  struct Case {
    const char* oid;
    std::optional<std::string> params;
    A expected;
  };
  // The first five rows leave the params absent and walk through the digests with PKCS#1 v1.5. The
  // last three set them and expect PSS: the OID ending in 4.2.1 gives v1.5 with SHA-256 under
  // nullopt, but PSS with SHA-256 under an empty string.
  const Case cases[] = {
      {"1.3.14.3.2.26", std::nullopt, A::rsaSignatureMessagePKCS1v15SHA1},
      {"2.16.840.1.101.3.4.2.4", std::nullopt, A::rsaSignatureMessagePKCS1v15SHA224},
      {"2.16.840.1.101.3.4.2.1", std::nullopt, A::rsaSignatureMessagePKCS1v15SHA256},
      {"2.16.840.1.101.3.4.2.2", std::nullopt, A::rsaSignatureMessagePKCS1v15SHA384},
      {"2.16.840.1.101.3.4.2.3", std::nullopt, A::rsaSignatureMessagePKCS1v15SHA512},
      {"2.16.840.1.101.3.4.2.1", "", A::rsaSignatureMessagePSSSHA256},                    // present, even empty: PSS
      {"2.16.840.1.101.3.4.2.3", "{\"saltLength\":0}", A::rsaSignatureMessagePSSSHA512},  // content not read
      {"1.3.14.3.2.26", "x", A::rsaSignatureMessagePSSSHA1},
  };
  for (const Case& c : cases) {
    auto signature = helper->calculateSignature(challengeFor(challenge, c.oid, c.params));
    ASSERT_TRUE(signature) << c.oid;
    EXPECT_EQ(signature->find('\n'), std::string::npos);
    // The raw challenge is passed, not its hash, because the Message algorithms compute the digest
    // themselves.
    EXPECT_TRUE(SecKeyVerifySignature(verifier, c.expected, challenge, dataFromBase64(*signature).value(), nullptr))
        << c.oid;
  }
  // Parameters that are no text read as absent: PKCS#1 v1.5.
  const VexaAuthData objectParams(nlohmann::json{{"hashAlgorithmOID", "2.16.840.1.101.3.4.2.1"},
                                                 {"signAlgoParams", {{"saltLength", 32}}},
                                                 {"challenge", base64EncodedString(challenge)}});
  // This data was built from JSON because challengeFor can only hold text or nothing in
  // signAlgoParams, never an object.
  auto signature = helper->calculateSignature(objectParams);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(SecKeyVerifySignature(verifier, A::rsaSignatureMessagePKCS1v15SHA256, challenge,
                                    dataFromBase64(*signature).value(), nullptr));
}

TEST_F(VexaRSAHelperTest, AnUnsignableChallengeGivesNothing) {
  EXPECT_TRUE(helper->generateKeyPair());
  // Starts from data that can be signed and spoils one field, so that field alone explains the
  // refusal.
  VexaAuthData notBase64 = challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt);
  notBase64.challenge = "not*base64";
  VexaAuthData noChallenge = challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt);
  noChallenge.challenge.reset();
  // The row with a leading space shows that the OID is compared as it stands, without trimming.
  // The MD5 row is a well-formed OID that the helper does not support.
  const std::pair<const char*, VexaAuthData> cases[] = {
      {"no challenge", noChallenge},
      {"not Base64", notBase64},
      {"no OID", challengeFor(challenge, std::nullopt, std::nullopt)},
      {"MD5 OID", challengeFor(challenge, "1.2.840.113549.2.5", std::nullopt)},
      {"OID with a space", challengeFor(challenge, " 2.16.840.1.101.3.4.2.1", std::nullopt)},
  };
  for (const auto& [what, data] : cases) EXPECT_FALSE(helper->calculateSignature(data)) << what;
  // Five rows, five error lines. The count is taken before the call without a key further down,
  // which would otherwise have to be considered too.
  EXPECT_EQ(logLinesWith("[ERROR] KORVANE_PELLIX/crypto VexaRSAHelper.calculateSignature"), std::size(cases))
      << "each reason is logged\n"
      << logFileContents();

  // Now the data is fine and the key is missing. Nothing was saved, so clearing the one in memory
  // leaves none to load.
  helper->privateKey.reset();
  EXPECT_FALSE(helper->calculateSignature(challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt)));
}

TEST_F(VexaRSAHelperTest, TheKeyLastsForItsOwnerInEitherStore) {
  auto keystore = VexaKeystore::shared();
  keystore->username = "alice";
  // Each round makes a key, saves it, restarts and signs with no key in memory. The signature is
  // verified with the public key exported before the restart, so a freshly made key could not
  // pass.
  for (bool inKeychain : {false, true}) {
    keystore->isStoreInKeyChain = inKeychain;
    EXPECT_TRUE(helper->generateKeyPair());
    const std::string publicKey = SwKeyConvertExport();
    helper->saveKakPrivateKey();

    environment->restartProcess();
    helper = VexaRSAHelper::shared();
    keystore = VexaKeystore::shared();
    EXPECT_FALSE(helper->privateKey) << "in memory only until loaded";
    // The store choice is set again after the restart so that loading looks where this round
    // saved.
    keystore->isStoreInKeyChain = inKeychain;
    keystore->store("alice", "username");  // the key store's name after a restart
    auto signature = helper->calculateSignature(challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt));
    ASSERT_TRUE(signature) << inKeychain;
    EXPECT_TRUE(SecKeyVerifySignature(servicesCopy(publicKey), A::rsaSignatureMessagePKCS1v15SHA256, challenge,
                                      dataFromBase64(*signature).value(), nullptr))
        << inKeychain;
    keystore->username = "alice";
  }
  // The other owner's key is not this one.
  keystore->username = "bob";
  // The helper has just signed for alice in this same run. If it kept that key without regard to
  // its owner, bob would get a signature here.
  EXPECT_FALSE(helper->calculateSignature(challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt)));
}

TEST_F(VexaRSAHelperTest, ANewKeyReplacesTheOldOnlyOnceItIsStored) {
  auto keystore = VexaKeystore::shared();
  keystore->username = "alice";
  keystore->isStoreInKeyChain = true;
  const auto authData = challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt);
  // Tells whether the key loaded from the keychain is the private half of publicKey. It replaces
  // the fixture's helper, so a pair that was only in memory is gone afterwards and the next step
  // has to generate again.
  auto signsAfterARestart = [&](const std::string& publicKey) {
    environment->restartProcess();
    helper = VexaRSAHelper::shared();
    VexaKeystore::shared()->username = "alice";
    VexaKeystore::shared()->isStoreInKeyChain = true;
    auto signature = helper->calculateSignature(authData);
    return signature && SecKeyVerifySignature(servicesCopy(publicKey), A::rsaSignatureMessagePKCS1v15SHA256, challenge,
                                              dataFromBase64(*signature).value(), nullptr);
  };
  EXPECT_TRUE(helper->generateKeyPair());
  const std::string first = SwKeyConvertExport();
  EXPECT_TRUE(helper->saveKakPrivateKey());

  EXPECT_TRUE(helper->generateKeyPair());
  // The new pair is in memory and the write fails. A save that deleted the old item before adding
  // the new one would leave neither, and the check after the restart would fail.
  SecKeychainSetFailures({.refuseWrites = true});
  EXPECT_FALSE(helper->saveKakPrivateKey());
  SecKeychainSetFailures({});
  EXPECT_TRUE(signsAfterARestart(first)) << "a refused write keeps the stored key";

  EXPECT_TRUE(helper->generateKeyPair());
  const std::string second = SwKeyConvertExport();
  helper->saveKakPrivateKey();
  helper->saveKakPrivateKey();  // the same key again changes nothing
  SecItemAttributes everyKey;
  everyKey.itemClass = SecClass::key;
  everyKey.applicationTag = dataFromString(VexaRSAHelper::keychainTag("alice"));
  // With a limit of one match, a second item under the same tag would go unnoticed.
  everyKey.matchLimit = SecMatchLimit::all;
  std::vector<SecItemAttributes> found;
  ASSERT_EQ(SecItemCopyMatching(everyKey, &found), errSecSuccess);
  EXPECT_EQ(found.size(), 1u) << "one key per owner";
  EXPECT_TRUE(signsAfterARestart(second));
}

TEST_F(VexaRSAHelperTest, AKeyTheUserDefaultsCannotKeepIsReported) {
  auto keystore = VexaKeystore::shared();
  keystore->username = "alice";
  EXPECT_TRUE(helper->generateKeyPair());
  // isStoreInKeyChain is not set here, so the key goes to the user defaults. This first save has
  // to work, which ties the later failure to the folder put in the way.
  ASSERT_TRUE(helper->saveKakPrivateKey());
  // The store's file cannot be replaced: a folder stands in its place.
  const std::filesystem::path store = UserDefaults::standard().filePath();
  std::filesystem::remove(store);
  // The folder is given a child because a folder with content can neither be overwritten by a file
  // nor be cleared by a plain remove.
  std::filesystem::create_directories(store / "in-the-way");
  EXPECT_TRUE(helper->generateKeyPair());
  EXPECT_FALSE(helper->saveKakPrivateKey());
  EXPECT_EQ(logLinesWith("[ERROR] KORVANE_PELLIX/crypto VexaRSAHelper.storeSeckey"), 1u);
  EXPECT_TRUE(helper->calculateSignature(challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt)))
      << "the key still serves this run from memory";
}

TEST_F(VexaRSAHelperTest, TheRecoveryCodeWrapOpensOnlyForTheSameCodeUserAndDevice) {
  EXPECT_TRUE(helper->generateKeyPair());
  const auto authData = challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt);
  const std::string code = "1234-5678-9012";
  auto first = helper->calculateKakForFirstActivate(authData, code, "alice", "uuid-1");
  ASSERT_TRUE(first.kakPrivateEncrypted && first.kakPublicKey && first.signature);
  EXPECT_EQ(first.kakPrivateEncrypted->find('\n'), std::string::npos);
  const SecKeyRef registered = servicesCopy(*first.kakPublicKey);
  EXPECT_TRUE(SecKeyVerifySignature(registered, A::rsaSignatureMessagePKCS1v15SHA256, challenge,
                                    dataFromBase64(*first.signature).value(), nullptr));

  // A new device: the service returns the wrap, and the owner types the code.
  environment->restartProcess();
  helper = VexaRSAHelper::shared();
  // The pair was never saved, so after the restart the wrap is the only source of the private key.
  auto recovered =
      helper->calculateSignatureForRecoverAccount(authData, code, "alice", "uuid-1", *first.kakPrivateEncrypted);
  ASSERT_TRUE(recovered.signature && recovered.privateKey && recovered.publicKey);
  EXPECT_EQ(*recovered.publicKey, *first.kakPublicKey);
  EXPECT_TRUE(SecKeyVerifySignature(registered, A::rsaSignatureMessagePKCS1v15SHA256, challenge,
                                    dataFromBase64(*recovered.signature).value(), nullptr));

  // One flipped bit, encoded again: the text is still valid Base64, so the refusal has to come
  // from opening the wrap and not from decoding it.
  Data blob = dataFromBase64(*first.kakPrivateEncrypted).value();
  blob[20] ^= 1;
  const std::string tampered = base64EncodedString(blob);
  struct Case {
    const char* what;
    std::string code, user, uuid, wrap;
  };
  // Each row differs from the working call in one input. The code without separators has the same
  // digits as the right one and still fails, so the hyphens count as part of the code.
  const Case wrong[] = {
      {"wrong code", "1234-5678-9013", "alice", "uuid-1", *first.kakPrivateEncrypted},
      {"code without separators", "123456789012", "alice", "uuid-1", *first.kakPrivateEncrypted},
      {"wrong user", code, "alicia", "uuid-1", *first.kakPrivateEncrypted},
      {"wrong device", code, "alice", "uuid-2", *first.kakPrivateEncrypted},
      {"tampered wrap", code, "alice", "uuid-1", tampered},
      {"not Base64", code, "alice", "uuid-1", "@@@"},
  };
  for (const Case& c : wrong) {
    EXPECT_FALSE(helper->recoverKakForActivate(c.wrap, c.code, c.user, c.uuid)) << c.what;
    // Recovery must come back empty as a whole; a public key without its signature would already
    // fail this.
    auto none = helper->calculateSignatureForRecoverAccount(authData, c.code, c.user, c.uuid, c.wrap);
    EXPECT_FALSE(none.signature || none.privateKey || none.publicKey) << c.what;
  }
  expectNotLogged(code);
  expectNotLogged(*first.kakPrivateEncrypted);
}

TEST_F(VexaRSAHelperTest, FirstActivationNeedsEveryInputAndAKeyInMemory) {
  const auto authData = challengeFor(challenge, "2.16.840.1.101.3.4.2.1", std::nullopt);
  auto noKey = helper->calculateKakForFirstActivate(authData, "123-456", "alice", "uuid-1");
  EXPECT_FALSE(noKey.kakPrivateEncrypted || noKey.kakPublicKey || noKey.signature);
  EXPECT_TRUE(helper->generateKeyPair());
  // A pair is in memory by now, so the one blank value in each tuple is the only reason for the
  // empty result.
  for (auto [code, user, uuid] :
       {std::tuple{"", "alice", "uuid-1"}, std::tuple{"123-456", "", "uuid-1"}, std::tuple{"123-456", "alice", ""}}) {
    auto none = helper->calculateKakForFirstActivate(authData, code, user, uuid);
    EXPECT_FALSE(none.kakPrivateEncrypted || none.kakPublicKey || none.signature);
  }
  // Without an OID only the signature is missing. The wrap and the public key do not depend on the
  // challenge, so a caller has to check the signature separately.
  VexaAuthData unsignable = authData;
  unsignable.hashAlgorithmOID.reset();
  auto partial = helper->calculateKakForFirstActivate(unsignable, "123-456", "alice", "uuid-1");
  EXPECT_TRUE(partial.kakPrivateEncrypted && partial.kakPublicKey);
  EXPECT_FALSE(partial.signature);

  auto proof = helper->calculateNonUsingRecoveryCode(authData);
  ASSERT_TRUE(proof.signature && proof.publicKey && proof.privateKey);
  // This way involves no recovery code and hands back the private key itself, byte for byte the
  // one in memory.
  EXPECT_EQ(SecKeyCopyExternalRepresentation(proof.privateKey, nullptr), helper->privateKey->bytes);
}

TEST_F(VexaRSAHelperTest, TheOneTimeCodeIsOpenedByTheDeviceKey) {
  EXPECT_TRUE(helper->generateKeyPair());
  const SecKeyRef devicePublic = SecKeyCopyPublicKey(helper->privateKey->key);
  const Data sealed =
      SecKeyCreateEncryptedData(devicePublic, A::rsaEncryptionOAEPSHA256, dataFromString("904417"), nullptr).value();
  // calculateOTP takes no argument: it reads the sealed text from the user defaults under this
  // key.
  UserDefaults::standard().set(base64EncodedString(sealed), "otpEncrypted");
  EXPECT_EQ(helper->calculateOTP(), "904417");
  // Same digits, same key, different padding, so the padding alone decides the refusal.
  const Data pkcs1 =
      SecKeyCreateEncryptedData(devicePublic, A::rsaEncryptionPKCS1, dataFromString("904417"), nullptr).value();
  UserDefaults::standard().set(base64EncodedString(pkcs1), "otpEncrypted");
  EXPECT_FALSE(helper->calculateOTP()) << "only OAEP-SHA256 is accepted";
}

}  // namespace
