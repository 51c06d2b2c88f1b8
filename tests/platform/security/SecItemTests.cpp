#include "platform/security/SecItem.h"

#include "platform/foundation/Environment.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/platform/security/OpenSSLKeys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

SecItemAttributes password(const std::string& account) {
  SecItemAttributes item;
  item.itemClass = SecClass::genericPassword;
  item.service = "app";
  item.account = account;
  return item;
}

SecItemAttributes withValue(SecItemAttributes item, const std::string& value) {
  item.valueData = dataFromString(value);
  return item;
}

std::optional<std::string> read(const std::string& account, OSStatus* status = nullptr) {
  SecItemAttributes query = password(account);
  query.returnData = true;
  std::vector<SecItemAttributes> found;
  const OSStatus result = SecItemCopyMatching(query, &found);
  if (status) *status = result;
  if (result != errSecSuccess || found.empty() || !found[0].valueData) return std::nullopt;
  return stringFromBytes(*found[0].valueData);
}

std::vector<fs::path> itemFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SecKeychainDirectory()))
    if (entry.path().extension() == ".item") files.push_back(entry.path());
  return files;
}

class SecItemTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
};

TEST_F(SecItemTest, PasswordsKeepThePlatformsStatuses) {
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "5678"), nullptr), errSecDuplicateItem);
  EXPECT_EQ(SecItemAdd(password("noValue"), nullptr), errSecParam);
  EXPECT_EQ(read("pinCode"), "1234");

  SecItemAttributes otherService = withValue(password("pinCode"), "other");
  otherService.service = "elsewhere";
  EXPECT_EQ(SecItemAdd(otherService, nullptr), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "1234");

  SecItemAttributes change;
  change.valueData = dataFromString("9999");
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "9999");
  EXPECT_EQ(SecItemUpdate(password("absent"), change), errSecItemNotFound);

  SecItemAttributes everyPinCode;
  everyPinCode.account = "pinCode";
  everyPinCode.matchLimit = SecMatchLimit::all;
  std::vector<SecItemAttributes> found;
  EXPECT_EQ(SecItemCopyMatching(everyPinCode, &found), errSecSuccess);
  EXPECT_EQ(found.size(), 2u);

  EXPECT_EQ(SecItemDelete(password("pinCode")), errSecSuccess);
  OSStatus status = 0;
  EXPECT_EQ(read("pinCode", &status), std::nullopt);
  EXPECT_EQ(status, errSecItemNotFound);
  EXPECT_EQ(SecItemDelete(password("pinCode")), errSecItemNotFound);
}

TEST_F(SecItemTest, ItemsLastAcrossARestartEncryptedInOwnerOnlyFiles) {
  const std::string secret = "refresh-token-4f1c9a";
  ASSERT_EQ(SecItemAdd(withValue(password("refreshToken"), secret), nullptr), errSecSuccess);
  environment->restartProcess();
  EXPECT_EQ(read("refreshToken"), secret);

  const auto files = itemFiles();
  ASSERT_EQ(files.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(SecKeychainDirectory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string contents = stringFromBytes(readFileBytes(files[0]));
  for (const std::string& clear : {secret, std::string("refreshToken"), std::string("app")})
    EXPECT_EQ(contents.find(clear), std::string::npos) << clear << " stored in the clear";
}

TEST_F(SecItemTest, ADamagedItemIsReportedAndTheOthersStay) {
  ASSERT_EQ(SecItemAdd(withValue(password("damaged"), "lost"), nullptr), errSecSuccess);
  const fs::path damagedFile = itemFiles().at(0);
  ASSERT_EQ(SecItemAdd(withValue(password("kept"), "still here"), nullptr), errSecSuccess);

  struct Damage {
    const char* what;
    std::function<void(Data&)> apply;
  };
  const Damage damages[] = {
      {"one bit flipped", [](Data& bytes) { bytes[bytes.size() - 20] ^= 1; }},
      {"truncated", [](Data& bytes) { bytes.resize(bytes.size() / 2); }},
      {"not an item", [](Data& bytes) { bytes = dataFromString("garbage"); }},
  };
  const Data original = readFileBytes(damagedFile);
  for (const Damage& damage : damages) {
    Data bytes = original;
    damage.apply(bytes);
    writeFile(damagedFile, bytes);
    environment->restartProcess();
    OSStatus status = 0;
    EXPECT_EQ(read("damaged", &status), std::nullopt) << damage.what;
    EXPECT_EQ(status, errSecDecode) << damage.what;
    EXPECT_EQ(read("kept"), "still here") << damage.what;
  }
  // The owner's way out: delete and add again, which replaces the damaged file.
  EXPECT_EQ(SecItemDelete(password("damaged")), errSecSuccess);
  EXPECT_EQ(SecItemAdd(withValue(password("damaged"), "new"), nullptr), errSecSuccess);
  environment->restartProcess();
  EXPECT_EQ(read("damaged"), "new");
  EXPECT_EQ(read("kept"), "still here");
}

TEST_F(SecItemTest, AnInjectedCorruptItemStaysUnreadableUntilReplaced) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  ASSERT_EQ(SecItemAdd(withValue(password("kept"), "still here"), nullptr), errSecSuccess);
  EXPECT_EQ(SecKeychainDamageItems(password("pinCode")), 1u);
  EXPECT_EQ(SecKeychainDamageItems(password("absent")), 0u);
  for (bool restarted : {false, true}) {
    OSStatus status = 0;
    EXPECT_EQ(read("pinCode", &status), std::nullopt) << restarted;
    EXPECT_EQ(status, errSecDecode) << restarted;
    EXPECT_EQ(read("kept"), "still here") << restarted;
    environment->restartProcess();
  }
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "5678"), nullptr), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "5678");
}

TEST_F(SecItemTest, InjectedFailuresChangeNothing) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  SecItemAttributes lasting = withValue(password("afterUnlock"), "ok");
  lasting.accessible = SecAttrAccessible::afterFirstUnlockThisDeviceOnly;
  ASSERT_EQ(SecItemAdd(lasting, nullptr), errSecSuccess);
  SecItemAttributes change;
  change.valueData = dataFromString("0000");

  SecKeychainSetFailures({.refuseWrites = true});
  EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecIO);
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecIO);
  EXPECT_EQ(SecItemDelete(password("pinCode")), errSecIO);
  EXPECT_EQ(read("pinCode"), "1234");

  SecKeychainSetFailures({.deviceLocked = true});
  OSStatus status = 0;
  EXPECT_EQ(read("pinCode", &status), std::nullopt);
  EXPECT_EQ(status, errSecInteractionNotAllowed);
  EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecInteractionNotAllowed);
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecInteractionNotAllowed);
  EXPECT_EQ(read("afterUnlock"), "ok");

  SecKeychainSetFailures({});
  environment->restartProcess();
  EXPECT_EQ(read("pinCode"), "1234");
  EXPECT_EQ(read("new"), std::nullopt);
}

TEST_F(SecItemTest, KeysAreFoundByTagAndTheFirstRunDeletesThemAll) {
  SecKeyAttributes parameters;
  parameters.keyType = SecKeyType::ecSECPrimeRandom;
  parameters.keySizeInBits = 256;
  SecKeyRef key = SecKeyCreateRandomKey(parameters, nullptr);
  SecItemAttributes item;
  item.itemClass = SecClass::key;
  item.applicationTag = dataFromString("vexa.kak.alice");
  item.valueRef = key;
  ASSERT_EQ(SecItemAdd(item, nullptr), errSecSuccess);
  EXPECT_EQ(SecItemAdd(item, nullptr), errSecDuplicateItem);
  item.valueRef = nullptr;
  item.valueData = dataFromString("not a key");
  EXPECT_EQ(SecItemAdd(item, nullptr), errSecParam);
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);

  environment->restartProcess();
  SecItemAttributes query;
  query.itemClass = SecClass::key;
  query.applicationTag = dataFromString("vexa.kak.alice");
  query.returnRef = true;
  std::vector<SecItemAttributes> found;
  ASSERT_EQ(SecItemCopyMatching(query, &found), errSecSuccess);
  ASSERT_TRUE(found.at(0).valueRef);
  const Data digest(32, 7);
  auto signature =
      SecKeyCreateSignature(found[0].valueRef, SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, digest, nullptr);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(SecKeyVerifySignature(SecKeyCopyPublicKey(key), SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, digest,
                                    *signature, nullptr));
  query.applicationTag = dataFromString("vexa.kak.bob");
  EXPECT_EQ(SecItemCopyMatching(query, &found), errSecItemNotFound);

  SecItemAttributes everyKey;
  everyKey.itemClass = SecClass::key;
  EXPECT_EQ(SecItemDelete(everyKey), errSecSuccess);
  query.applicationTag = dataFromString("vexa.kak.alice");
  EXPECT_EQ(SecItemCopyMatching(query, &found), errSecItemNotFound);
  EXPECT_EQ(read("pinCode"), "1234");
}

}  // namespace
