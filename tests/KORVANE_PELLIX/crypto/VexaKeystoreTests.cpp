/*
 * Stores values through the key store and checks what lands in the user defaults, what can be read
 * back and what is left after damage, a restart or a changed device. Values are encrypted to the
 * device's EC key, so the tests break that key, its keychain file or the stored blob in turn and
 * watch which values survive. The later tests cover one-time codes and activation signatures,
 * where a flag on the shared store decides between the RSA and the EC key.
 */
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"

#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"
#include "tests/platform/security/DescriptorsExhausted.h"

#include <fstream>
#include <iterator>

namespace {

class VexaKeystoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = makeDevice();
  // Initialised after environment, so the shared store is fetched once the device exists.
  std::shared_ptr<VexaKeystore> keystore = VexaKeystore::shared();
};

TEST_F(VexaKeystoreTest, ValuesRoundTripEncryptedAndLastAcrossARestart) {
  keystore->store("0123456789", "owner_cccd");
  // An empty string is a value of its own and must come back as "", unlike an absent key, which
  // gives nothing.
  keystore->store("", "refreshToken");
  keystore->storeData(dataFromString(R"({"duration":60})"), "1-otp");
  EXPECT_EQ(keystore->load("owner_cccd"), "0123456789");
  EXPECT_EQ(keystore->load("refreshToken"), "");
  EXPECT_EQ(keystore->load("absent"), std::nullopt);

  // The entry's name joins a prefix, the key, the vendor identifier and the bundle identifier. A
  // change to this format would leave existing entries unfound.
  const std::string name = VexaKeystore::storageKey("owner_cccd");
  EXPECT_EQ(name, "vexa.storeowner_cccd6F1D2C3B-4A59-4E1F-9C8D-7B6A5F4E3D2C" +
                      Bundle::main().bundleIdentifier().value_or(""));
  const Data stored = UserDefaults::standard().data(name).value();
  EXPECT_EQ(stringFromBytes(stored).find("0123456789"), std::string::npos);

  keystore->store("9876543210", "owner_cccd");  // replaces
  environment->restartProcess();
  // The store is asked for again because the one held by the fixture dates from before the
  // restart.
  auto after = VexaKeystore::shared();
  EXPECT_EQ(after->load("owner_cccd"), "9876543210");
  EXPECT_EQ(after->loadAsData("1-otp"), dataFromString(R"({"duration":60})"));
  EXPECT_EQ(after->load("1-otp"), R"({"duration":60})") << "text and bytes share one keyspace";

  // Reads the raw file behind the defaults, so a value kept in clear anywhere in it would be
  // found.
  std::ifstream file(UserDefaults::standard().filePath(), std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk.find("9876543210"), std::string::npos);
}

TEST_F(VexaKeystoreTest, AnEntryOpensOnlyOnThisDeviceAndUnchanged) {
  keystore->store("pin-2468", "pkiSimPin");
  const std::string name = VexaKeystore::storageKey("pkiSimPin");
  Data blob = UserDefaults::standard().data(name).value();
  // Changing one bit of the last byte is enough: the blob ends in its authentication tag, which no
  // longer matches.
  blob[blob.size() - 1] ^= 1;
  UserDefaults::standard().set(blob, name);
  EXPECT_EQ(keystore->load("pkiSimPin"), std::nullopt);

  // Three bytes are too few to hold even the ephemeral point, so this must end as a missing value
  // and not as a read past the end.
  UserDefaults::standard().set(Data(3, 0), name);
  EXPECT_EQ(keystore->load("pkiSimPin"), std::nullopt);

  // The entry's name carries the vendor identifier: another one finds nothing.
  keystore->store("pin-2468", "pkiSimPin");
  environment->updateDevice(
      [](DeviceFacts& facts) { facts.identifierForVendor = "00000000-0000-0000-0000-000000000000"; });
  EXPECT_EQ(keystore->load("pkiSimPin"), std::nullopt);
  expectNotLogged("pin-2468");
}

// When the new value cannot be encrypted, the old one goes too, so a later load cannot return an
// outdated value as if it were current.
TEST_F(VexaKeystoreTest, AValueThatCannotBeEncryptedRemovesItsEntry) {
  keystore->store("old", "refreshToken");
  ASSERT_TRUE(UserDefaults::standard().data(VexaKeystore::storageKey("refreshToken")));
  // The device key's item is damaged: nothing can be encrypted to it any more.
  for (const auto& entry : std::filesystem::directory_iterator(SecKeychainDirectory()))
    std::filesystem::resize_file(entry.path(), 40);
  environment->restartProcess();
  VexaKeystore::shared()->store("new", "refreshToken");
  EXPECT_FALSE(UserDefaults::standard().data(VexaKeystore::storageKey("refreshToken")));
  EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), std::nullopt);
}

// Makes the keychain's own key file unreadable in three ways and puts it right each time. While it
// is unreadable, loading must fail without deleting or replacing anything, so that the value comes
// back afterwards.
TEST_F(VexaKeystoreTest, AnUnreadableDeviceKeyLosesNoValueAndMakesNoKey) {
  ASSERT_TRUE(keystore->store("0123456789", "owner_cccd"));
  const std::string publicKey = VexaECDSAHelper::shared()->exportPublicKey().value();
  std::ifstream keyFile(SecKeychainDeviceKeyFile(), std::ios::binary);
  // These 32 bytes are kept in memory so that the file can be written again after it is removed
  // below.
  const std::string deviceKey((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  keyFile.close();
  ASSERT_EQ(deviceKey.size(), 32u);
  // The restart makes the load depend on what is on disk, not on keys a running process may still
  // hold.
  auto valueAfterARestart = [&] {
    environment->restartProcess();
    return VexaKeystore::shared()->load("owner_cccd");
  };

  // A failure to read the device key: a folder stands in its place for a while.
  const std::filesystem::path moved = SecKeychainDeviceKeyFile().string() + ".moved";
  std::filesystem::rename(SecKeychainDeviceKeyFile(), moved);
  // A folder of the same name exists but cannot be read as a file, so this is a read error and not
  // a missing key.
  std::filesystem::create_directory(SecKeychainDeviceKeyFile());
  EXPECT_EQ(valueAfterARestart(), std::nullopt);
  EXPECT_FALSE(VexaECDSAHelper::shared()->deviceKey());
  std::filesystem::remove(SecKeychainDeviceKeyFile());
  std::filesystem::rename(moved, SecKeychainDeviceKeyFile());
  // No restart comes before this load: the earlier failure must not be remembered.
  EXPECT_EQ(VexaKeystore::shared()->load("owner_cccd"), "0123456789") << "read again once the failure passes";
  EXPECT_EQ(valueAfterARestart(), "0123456789");
  if (DescriptorsExhausted::isUsable()) {
    // Restarted while files can still be opened, so that the key has to be read again once they
    // cannot.
    environment->restartProcess();
    {
      // The inner block ends this object's life before the next restart, which needs to open files
      // again.
      DescriptorsExhausted exhausted;  // no file opens
      EXPECT_EQ(VexaKeystore::shared()->load("owner_cccd"), std::nullopt);
      EXPECT_FALSE(VexaECDSAHelper::shared()->deviceKey());
    }
    EXPECT_EQ(valueAfterARestart(), "0123456789");
  }

  std::filesystem::remove(SecKeychainDeviceKeyFile());  // the store lost its key
  EXPECT_EQ(valueAfterARestart(), std::nullopt);
  EXPECT_FALSE(VexaECDSAHelper::shared()->deviceKey()) << "a new EC key would make the loss final";
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the restart.
  std::ofstream(SecKeychainDeviceKeyFile(), std::ios::binary) << deviceKey;
  EXPECT_EQ(valueAfterARestart(), "0123456789");
  // The same public key as at the start shows that no new EC key was made during the failures.
  EXPECT_EQ(VexaECDSAHelper::shared()->exportPublicKey(), publicKey);
}

// Seals one code to each key, then reads both back under different settings. The key follows from
// the settings and not from the blob, so a mismatch gives no code.
TEST_F(VexaKeystoreTest, CurrentOTPComesFromTheKeyTheFlagsName) {
  // The service encrypts the code to the key the device registered.
  auto rsa = VexaRSAHelper::shared();
  EXPECT_TRUE(rsa->generateKeyPair());
  const SecKeyRef rsaPublic = SecKeyCopyPublicKey(rsa->privateKey->key);
  const SecKeyRef ecPublic = SecKeyCopyPublicKey(VexaECDSAHelper::shared()->deviceKey());
  auto encrypt = [](const SecKeyRef& key, SecKeyAlgorithm algorithm, const std::string& code) {
    return base64EncodedString(SecKeyCreateEncryptedData(key, algorithm, dataFromString(code), nullptr).value());
  };
  const std::string forRSA = encrypt(rsaPublic, SecKeyAlgorithm::rsaEncryptionOAEPSHA256, "482913");
  const std::string forEC =
      encrypt(ecPublic, SecKeyAlgorithm::eciesEncryptionCofactorVariableIVX963SHA256AESGCM, "735102");

  struct Case {
    const char* what;
    std::optional<std::string> otpEncrypted;
    bool sendEcKey;
    bool usingRecovery;
    std::optional<std::string> expected;
  };
  // Recovery wins over the EC flag: the third case sets both and still expects the RSA code. The
  // fourth hands an EC blob to the RSA key, which has to fail without falling back to the other
  // key.
  const Case cases[] = {
      {"RSA key", forRSA, false, false, "482913"},           {"EC key", forEC, true, false, "735102"},
      {"recovery forces RSA", forRSA, true, true, "482913"}, {"EC blob read as RSA", forEC, false, false, std::nullopt},
      {"not Base64", "%%%", true, false, std::nullopt},      {"absent", std::nullopt, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The defaults outlive a case, so the absent one must remove the entry or it would see the
    // previous case's text.
    if (c.otpEncrypted)
      UserDefaults::standard().set(*c.otpEncrypted, "otpEncrypted");
    else
      UserDefaults::standard().removeObject("otpEncrypted");
    // The two settings live in different places: recovery in the user defaults, the EC choice on
    // the store object.
    UserDefaults::standard().set(c.usingRecovery, "isUsingRecovery");
    keystore->isSendEcKeyToServer = c.sendEcKey;
    EXPECT_EQ(keystore->currentOTP(), c.expected) << c.what;
  }
  expectNotLogged("482913");
  expectNotLogged("735102");
}

TEST_F(VexaKeystoreTest, ActivationProofByTheRegisteredKey) {
  VexaAuthData challenge;
  challenge.hashAlgorithmOID = "2.16.840.1.101.3.4.2.1";
  challenge.challenge = base64EncodedString(Data(32, 0x42));

  // Before an RSA pair exists, signing must return none of the three parts and must not make a key
  // by itself.
  auto none = keystore->signActivationChallenge(challenge);
  EXPECT_FALSE(none.signature);
  EXPECT_FALSE(none.publicKey);
  EXPECT_FALSE(none.privateKey);

  EXPECT_TRUE(VexaRSAHelper::shared()->generateKeyPair());
  auto rsa = keystore->signActivationChallenge(challenge);
  EXPECT_TRUE(rsa.signature && rsa.publicKey && rsa.privateKey);
  EXPECT_EQ(SecKeyCopyAttributes(rsa.privateKey).keyType, SecKeyType::rsa);

  // The RSA pair is still there, so the EC result below comes from the flag alone.
  keystore->isSendEcKeyToServer = true;
  auto ec = keystore->signActivationChallenge(challenge);
  ASSERT_TRUE(ec.signature && ec.publicKey && ec.privateKey);
  SecKeyAttributes publicAttributes;
  publicAttributes.keyType = SecKeyType::ecSECPrimeRandom;
  publicAttributes.keyClass = SecKeyClass::publicKey;
  SecKeyRef registered = SecKeyCreateWithData(dataFromBase64(*ec.publicKey).value(), publicAttributes, nullptr);
  // Verified with the returned public key and the raw 32 challenge bytes as the digest, so
  // signature and key must belong together and the challenge must not be hashed again.
  EXPECT_TRUE(SecKeyVerifySignature(registered, SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, Data(32, 0x42),
                                    dataFromBase64(*ec.signature).value(), nullptr));
}

}  // namespace
