/*
 * Exercises the keychain's add, find, update and delete calls against real files on disk, and
 * checks the exact status of each outcome. Tests build items with the helpers, then restart the
 * process through the fixture's environment so that later reads depend on what was stored. Between
 * restarts they damage, replace or remove item files and the device key, or inject failures. The
 * statuses keep apart an absent item, a damaged one, a passing read failure and a locked device.
 */
#include "platform/security/SecItem.h"

#include "platform/foundation/Environment.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/platform/security/DescriptorsExhausted.h"
#include "tests/platform/security/OpenSSLKeys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Class, service and account together identify the item. With no value set, the result serves as a
// query for lookups, updates and deletions; withValue makes it ready to add.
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

// Gives nullopt for every kind of failure, so a test that must tell an absent item from a damaged
// or unreadable one passes `status` as well.
std::optional<std::string> read(const std::string& account, OSStatus* status = nullptr) {
  SecItemAttributes query = password(account);
  query.returnData = true;
  std::vector<SecItemAttributes> found;
  const OSStatus result = SecItemCopyMatching(query, &found);
  if (status) *status = result;
  if (result != errSecSuccess || found.empty() || !found[0].valueData) return std::nullopt;
  return stringFromBytes(*found[0].valueData);
}

// Directory order is unspecified, so taking the first entry names a known item only while the
// store holds just one. Files renamed to end in .damaged, .unreadable or .moved are not counted.
std::vector<fs::path> itemFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SecKeychainDirectory()))
    if (entry.path().extension() == ".item") files.push_back(entry.path());
  return files;
}

class SecItemTest : public ::testing::Test {
 protected:
  // Made anew for each test. Its restartProcess is called wherever a result must come from the
  // stored files and not from what the process remembers.
  std::shared_ptr<Environment> environment = Environment::make();
};

TEST_F(SecItemTest, PasswordsKeepThePlatformsStatuses) {
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "5678"), nullptr), errSecDuplicateItem);
  EXPECT_EQ(SecItemAdd(password("noValue"), nullptr), errSecParam);
  // The refused duplicate must not have overwritten the first value.
  EXPECT_EQ(read("pinCode"), "1234");

  SecItemAttributes otherService = withValue(password("pinCode"), "other");
  // The same account under another service is a separate item, so this add succeeds where the
  // second one above was a duplicate.
  otherService.service = "elsewhere";
  EXPECT_EQ(SecItemAdd(otherService, nullptr), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "1234");

  SecItemAttributes change;
  change.valueData = dataFromString("9999");
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "9999");
  EXPECT_EQ(SecItemUpdate(password("absent"), change), errSecItemNotFound);

  // With no service given, the query matches the account under both \"app\" and \"elsewhere\",
  // hence two results.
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
  // The item under \"elsewhere\" still exists, but a query that names the service \"app\" must not
  // reach it.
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
  // The mask drops the file type bits that st_mode also carries, leaving just the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(SecKeychainDirectory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string contents = stringFromBytes(readFileBytes(files[0]));
  // The account and service are searched for as well as the secret: an item's names must not be
  // legible in its file either.
  for (const std::string& clear : {secret, std::string("refreshToken"), std::string("app")})
    EXPECT_EQ(contents.find(clear), std::string::npos) << clear << " stored in the clear";
}

TEST_F(SecItemTest, ADamagedItemIsReportedOnlyToItsOwnQuery) {
  ASSERT_EQ(SecItemAdd(withValue(password("damaged"), "lost"), nullptr), errSecSuccess);
  // Taken before the second add, while the only item file is certain to be this one.
  const fs::path damagedFile = itemFiles().at(0);
  ASSERT_EQ(SecItemAdd(withValue(password("kept"), "still here"), nullptr), errSecSuccess);

  struct Damage {
    const char* what;
    std::function<void(Data&)> apply;
  };
  // The file still holds its class and hint: only a lookup of that item is told of the damage.
  const Damage damages[] = {
      {"one bit flipped", [](Data& bytes) { bytes[bytes.size() - 20] ^= 1; }},
      {"cut in half", [](Data& bytes) { bytes.resize(bytes.size() / 2); }},
      {"cut just past its hint", [](Data& bytes) { bytes.resize(40); }},
  };
  const Data original = readFileBytes(damagedFile);
  for (const Damage& damage : damages) {
    // Each round starts from the intact bytes, so the kinds of damage do not add up.
    Data bytes = original;
    damage.apply(bytes);
    writeFile(damagedFile, bytes);
    environment->restartProcess();
    OSStatus status = 0;
    EXPECT_EQ(read("damaged", &status), std::nullopt) << damage.what;
    EXPECT_EQ(status, errSecDecode) << damage.what;
    EXPECT_EQ(read("kept"), "still here") << damage.what;
    // An item that was never stored must still be reported as not found: the damaged file may not
    // turn every miss into a decoding error.
    EXPECT_EQ(read("absent", &status), std::nullopt) << damage.what;
    EXPECT_EQ(status, errSecItemNotFound) << damage.what;
    SecItemAttributes key;
    key.itemClass = SecClass::key;
    key.applicationTag = dataFromString("vexa.device.ec");
    // A lookup in another class is likewise unaffected.
    EXPECT_EQ(SecItemCopyMatching(key, nullptr), errSecItemNotFound) << damage.what;
    EXPECT_EQ(SecItemDelete(password("absent")), errSecItemNotFound) << damage.what;
    EXPECT_TRUE(fs::exists(damagedFile)) << damage.what << ": deleting another item removed it";
  }
  // The owner's way out: delete and add again, which replaces the damaged file.
  EXPECT_EQ(SecItemDelete(password("damaged")), errSecSuccess);
  // Success here, and not errSecDuplicateItem, shows that the deletion really freed the name
  // although the item could not be decoded.
  EXPECT_EQ(SecItemAdd(withValue(password("damaged"), "new"), nullptr), errSecSuccess);
  environment->restartProcess();
  EXPECT_EQ(read("damaged"), "new");
  EXPECT_EQ(read("kept"), "still here");
}

TEST_F(SecItemTest, AFileThatNamesNoItemGoesAsideOnce) {
  ASSERT_EQ(SecItemAdd(withValue(password("kept"), "still here"), nullptr), errSecSuccess);
  // Three kinds of junk: 20 equal bytes, a 7-byte text and an empty file.
  for (const Data& junk : {Data(20, 0x4B), dataFromString("garbage"), Data{}}) {
    const fs::path file = SecKeychainDirectory() / "0123456789abcdef.item";
    writeFile(file, junk);
    environment->restartProcess();
    OSStatus status = 0;
    // This first lookup after the restart must come before the checks on the file, since the
    // lookups are what make the store go through its directory and move the junk aside.
    EXPECT_EQ(read("absent", &status), std::nullopt);
    EXPECT_EQ(status, errSecItemNotFound) << junk.size() << " bytes";
    EXPECT_EQ(read("kept"), "still here");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFileBytes(fs::path(file.string() + ".unreadable")), junk) << "kept for inspection";
    // Removed so that the next round's check cannot be met by this round's copy.
    fs::remove(fs::path(file.string() + ".unreadable"));
  }
}

TEST_F(SecItemTest, AFailedReadReplacesNothingAndPasses) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  // Kept for the comparison at the end: a store that answered a failed read by making a new key
  // would lose every item sealed with the old one.
  const Data deviceKey = readFileBytes(SecKeychainDeviceKeyFile());
  ASSERT_EQ(deviceKey.size(), 32u);

  // Every open of a file fails for a while.
  if (DescriptorsExhausted::isUsable()) {
    // Restarted before the descriptors run out, so that nothing loaded by the earlier add can
    // answer the read.
    environment->restartProcess();
    {
      // The inner scope matters: its end restores the limit, and the read after it runs without
      // another restart.
      DescriptorsExhausted exhausted;
      OSStatus status = 0;
      EXPECT_EQ(read("pinCode", &status), std::nullopt);
      EXPECT_EQ(status, errSecIO);
      EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecIO);
    }
    EXPECT_EQ(read("pinCode"), "1234") << "the same process reads the store once the failure passes";
  }

  // The key file, or an item file, cannot be read: a directory stands in its place.
  for (const fs::path& unreadable : {SecKeychainDeviceKeyFile(), itemFiles().at(0)}) {
    // Moving the file away and back keeps its bytes intact, so the last read of each round can
    // succeed only if the store changed nothing meanwhile.
    const fs::path moved = unreadable.string() + ".moved";
    fs::rename(unreadable, moved);
    fs::create_directory(unreadable);
    environment->restartProcess();
    OSStatus status = 0;
    EXPECT_EQ(read("pinCode", &status), std::nullopt) << unreadable;
    // The path exists but cannot be read, which is an I/O error and not damage; a key file that is
    // missing altogether gives errSecDecode instead.
    EXPECT_EQ(status, errSecIO) << unreadable;
    // The directory has to go first, because a file cannot be renamed over a directory.
    fs::remove(unreadable);
    fs::rename(moved, unreadable);
    EXPECT_EQ(read("pinCode"), "1234") << unreadable;
  }
  EXPECT_EQ(readFileBytes(SecKeychainDeviceKeyFile()), deviceKey) << "the device key was replaced";
  EXPECT_FALSE(fs::exists(SecKeychainDeviceKeyFile().string() + ".damaged"));
}

TEST_F(SecItemTest, ALostDeviceKeyIsDamageOfTheStoreNeverAFreshStart) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  SecKeyAttributes parameters;
  parameters.keyType = SecKeyType::ecSECPrimeRandom;
  parameters.keySizeInBits = 256;
  parameters.isPermanent = true;
  parameters.applicationTag = dataFromString("vexa.device.ec");
  // Being permanent, the key is stored as an item by its creation. With the password this makes
  // the two item files counted below.
  ASSERT_TRUE(SecKeyCreateRandomKey(parameters, nullptr));
  const Data deviceKey = readFileBytes(SecKeychainDeviceKeyFile());
  SecItemAttributes deviceECKey;
  deviceECKey.itemClass = SecClass::key;
  deviceECKey.applicationTag = dataFromString("vexa.device.ec");

  struct Loss {
    const char* what;
    std::function<void()> apply;
  };
  // One loss leaves no key file, the other a file of 31 bytes where a device key has 32.
  const Loss losses[] = {
      {"missing", [] { fs::remove(SecKeychainDeviceKeyFile()); }},
      {"of the wrong size", [] { writeFile(SecKeychainDeviceKeyFile(), Data(31, 7)); }},
  };
  for (const Loss& loss : losses) {
    loss.apply();
    environment->restartProcess();
    OSStatus status = 0;
    EXPECT_EQ(read("pinCode", &status), std::nullopt) << loss.what;
    EXPECT_EQ(status, errSecDecode) << loss.what;
    EXPECT_EQ(SecItemCopyMatching(deviceECKey, nullptr), errSecDecode) << loss.what;
    // Adding is refused too: it would need a new device key, and the items already stored could
    // not be opened with that.
    EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecDecode) << loss.what;
    EXPECT_EQ(SecItemDelete(password("pinCode")), errSecDecode) << loss.what;
    // Holds for the key of the wrong size as well, because that file is moved to the .damaged name
    // checked after the loop.
    EXPECT_FALSE(fs::exists(SecKeychainDeviceKeyFile())) << loss.what << ": a fresh key was made";
    // Both item files must survive, or putting the key back could not restore them.
    EXPECT_EQ(itemFiles().size(), 2u) << loss.what;
    // Put back, the key opens everything again.
    writeFile(SecKeychainDeviceKeyFile(), deviceKey);
    environment->restartProcess();
    EXPECT_EQ(read("pinCode"), "1234") << loss.what;
    EXPECT_EQ(SecItemCopyMatching(deviceECKey, nullptr), errSecSuccess) << loss.what;
  }
  EXPECT_TRUE(fs::exists(SecKeychainDeviceKeyFile().string() + ".damaged")) << "the damaged key is kept";

  // Only deleting whole classes gives the store up; then it starts afresh.
  fs::remove(SecKeychainDeviceKeyFile());
  environment->restartProcess();
  SecItemAttributes everyKey;
  everyKey.itemClass = SecClass::key;
  // Names a class and no single item, so it succeeds without the device key, unlike the deletion
  // of one password above.
  EXPECT_EQ(SecItemDelete(everyKey), errSecSuccess);
  EXPECT_EQ(SecItemDelete(everyKey), errSecItemNotFound);
  OSStatus status = 0;
  EXPECT_EQ(read("pinCode", &status), std::nullopt);
  // The password's file is still there and still cannot be opened, so the store counts as damaged
  // until that class is deleted too.
  EXPECT_EQ(status, errSecDecode);
  SecItemAttributes everyPassword;
  everyPassword.itemClass = SecClass::genericPassword;
  EXPECT_EQ(SecItemDelete(everyPassword), errSecSuccess);
  EXPECT_EQ(read("pinCode", &status), std::nullopt);
  EXPECT_EQ(status, errSecItemNotFound);
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "5678"), nullptr), errSecSuccess);
  environment->restartProcess();
  EXPECT_EQ(read("pinCode"), "5678");
}

TEST_F(SecItemTest, AnInjectedCorruptItemStaysUnreadableUntilReplaced) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  ASSERT_EQ(SecItemAdd(withValue(password("kept"), "still here"), nullptr), errSecSuccess);
  // The result is the number of items damaged: one for a stored password, none for an absent one.
  EXPECT_EQ(SecKeychainDamageItems(password("pinCode")), 1u);
  EXPECT_EQ(SecKeychainDamageItems(password("absent")), 0u);
  // The first round reads in the same process. The restart at its end makes the second round read
  // the item back from disk, where the damage must have lasted.
  for (bool restarted : {false, true}) {
    OSStatus status = 0;
    EXPECT_EQ(read("pinCode", &status), std::nullopt) << restarted;
    EXPECT_EQ(status, errSecDecode) << restarted;
    EXPECT_EQ(read("kept"), "still here") << restarted;
    environment->restartProcess();
  }
  // A plain add replaces the unreadable item without a deletion first; over a readable one it
  // would give errSecDuplicateItem.
  EXPECT_EQ(SecItemAdd(withValue(password("pinCode"), "5678"), nullptr), errSecSuccess);
  EXPECT_EQ(read("pinCode"), "5678");
}

TEST_F(SecItemTest, InjectedFailuresChangeNothing) {
  ASSERT_EQ(SecItemAdd(withValue(password("pinCode"), "1234"), nullptr), errSecSuccess);
  SecItemAttributes lasting = withValue(password("afterUnlock"), "ok");
  // This item must stay readable while the device is locked; pinCode, left with the default
  // accessibility, must not.
  lasting.accessible = SecAttrAccessible::afterFirstUnlockThisDeviceOnly;
  ASSERT_EQ(SecItemAdd(lasting, nullptr), errSecSuccess);
  SecItemAttributes change;
  change.valueData = dataFromString("0000");

  SecKeychainSetFailures({.refuseWrites = true});
  EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecIO);
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecIO);
  EXPECT_EQ(SecItemDelete(password("pinCode")), errSecIO);
  // Refused writes leave reading alone, and the value is neither updated to \"0000\" nor deleted.
  EXPECT_EQ(read("pinCode"), "1234");

  SecKeychainSetFailures({.deviceLocked = true});
  OSStatus status = 0;
  EXPECT_EQ(read("pinCode", &status), std::nullopt);
  EXPECT_EQ(status, errSecInteractionNotAllowed);
  // While locked, even adding a new item is refused, with a status that differs from the I/O error
  // of a refused write.
  EXPECT_EQ(SecItemAdd(withValue(password("new"), "x"), nullptr), errSecInteractionNotAllowed);
  EXPECT_EQ(SecItemUpdate(password("pinCode"), change), errSecInteractionNotAllowed);
  EXPECT_EQ(read("afterUnlock"), "ok");

  // Failures are lifted before the restart, so the last reads show what is really stored: the old
  // value, and no trace of the refused adds.
  SecKeychainSetFailures({});
  environment->restartProcess();
  EXPECT_EQ(read("pinCode"), "1234");
  EXPECT_EQ(read("new"), std::nullopt);
}

TEST_F(SecItemTest, KeysAreFoundByTagAndTheFirstRunDeletesThemAll) {
  SecKeyAttributes parameters;
  parameters.keyType = SecKeyType::ecSECPrimeRandom;
  parameters.keySizeInBits = 256;
  // Not marked permanent, so this key exists only in memory until it is added below through
  // valueRef.
  SecKeyRef key = SecKeyCreateRandomKey(parameters, nullptr);
  SecItemAttributes item;
  item.itemClass = SecClass::key;
  item.applicationTag = dataFromString("vexa.kak.alice");
  item.valueRef = key;
  ASSERT_EQ(SecItemAdd(item, nullptr), errSecSuccess);
  EXPECT_EQ(SecItemAdd(item, nullptr), errSecDuplicateItem);
  item.valueRef = nullptr;
  item.valueData = dataFromString("not a key");
  // The tag is already taken, yet the answer is errSecParam and not errSecDuplicateItem: bytes
  // that are no key are refused as such.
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
  // 32 bytes, the length of a SHA-256 digest, which this algorithm signs as given without hashing
  // again.
  const Data digest(32, 7);
  auto signature =
      SecKeyCreateSignature(found[0].valueRef, SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, digest, nullptr);
  ASSERT_TRUE(signature);
  // The signature comes from the key read back after the restart and is checked against the
  // original still held in memory, which proves that both are the same key.
  EXPECT_TRUE(SecKeyVerifySignature(SecKeyCopyPublicKey(key), SecKeyAlgorithm::ecdsaSignatureDigestX962SHA256, digest,
                                    *signature, nullptr));
  query.applicationTag = dataFromString("vexa.kak.bob");
  EXPECT_EQ(SecItemCopyMatching(query, &found), errSecItemNotFound);

  SecItemAttributes everyKey;
  everyKey.itemClass = SecClass::key;
  EXPECT_EQ(SecItemDelete(everyKey), errSecSuccess);
  query.applicationTag = dataFromString("vexa.kak.alice");
  EXPECT_EQ(SecItemCopyMatching(query, &found), errSecItemNotFound);
  // Deleting every key must leave the passwords in place.
  EXPECT_EQ(read("pinCode"), "1234");
}

}  // namespace
