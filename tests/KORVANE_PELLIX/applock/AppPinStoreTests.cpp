/*
 * Checks which copy of the PIN is in force: the keychain item or the legacy "pinCode" entry in the
 * user defaults. Tests write through AppPinStore or plant the legacy entry, then compare what the
 * store returns, what pinItem() finds in the keychain and how PinLockout answers an entry.
 * SecKeychainSetFailures stays in effect until it is called again with empty options, so the order
 * of those calls matters.
 */
#include "KORVANE_PELLIX/applock/AppPinStore.h"

#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecKeychainTesting.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

namespace {

/// The keychain item as the store holds it, read with its attributes.
std::optional<SecItemAttributes> pinItem() {
  // Goes past AppPinStore, so the tests see the item itself. Data and attributes are both
  // requested because the callers check the value and its accessibility class.
  SecItemAttributes query;
  query.service = Bundle::main().bundleIdentifier();
  query.account = "pinCode";
  query.returnData = true;
  query.returnAttributes = true;
  std::vector<SecItemAttributes> found;
  // A failed lookup and an empty one give the same nullopt.
  if (SecItemCopyMatching(query, &found) != errSecSuccess || found.empty()) return std::nullopt;
  return found.front();
}

TEST(AppPinStoreTest, TheLegacyPinMovesIntoTheKeychainAndIsAccepted) {
  AppHarness harness(offlineHarness());
  auto& defaults = UserDefaults::standard();
  defaults.set("135790", "pinCode");
  // The read itself does the move: it returns the PIN, writes the keychain item and clears the
  // legacy entry.
  EXPECT_EQ(AppPinStore::shared()->currentPin(), "135790");
  EXPECT_FALSE(defaults.object("pinCode"));
  auto item = pinItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->accessible, SecAttrAccessible::whenUnlockedThisDeviceOnly);
  EXPECT_EQ(item->valueData, dataFromString("135790"));
  // Restarting first means the accepted entry rests on what was stored, not on state kept in
  // memory.
  harness.restartProcess();
  EXPECT_EQ(PinLockout::shared()->checkPin("135790"), PinCheckOutcome::accepted);
}

TEST(AppPinStoreTest, ARefusingKeychainKeepsThePinInForce) {
  AppHarness harness(offlineHarness());
  auto& defaults = UserDefaults::standard();
  auto store = AppPinStore::shared();

  // A legacy PIN that cannot move stays where it is and stays the PIN.
  defaults.set("135790", "pinCode");
  SecKeychainSetFailures({.refuseWrites = true});
  // The move fails inside this read, yet the PIN is still returned. The legacy entry must survive,
  // being the one copy left.
  EXPECT_EQ(store->currentPin(), "135790");
  EXPECT_EQ(defaults.typedString("pinCode"), "135790");
  EXPECT_FALSE(store->setPin("111111"));
  EXPECT_EQ(store->currentPin(), "135790");
  EXPECT_EQ(PinLockout::shared()->checkPin("135790"), PinCheckOutcome::accepted);

  // Once the keychain takes writes, a new PIN replaces the legacy one for good.
  SecKeychainSetFailures({});
  ASSERT_TRUE(store->setPin("222222"));
  EXPECT_FALSE(defaults.object("pinCode"));
  EXPECT_EQ(store->currentPin(), "222222");

  // A refused change leaves the keychain's PIN in force, across a restart too.
  SecKeychainSetFailures({.refuseWrites = true});
  EXPECT_FALSE(store->setPin("333333"));
  EXPECT_EQ(store->currentPin(), "222222");
  harness.restartProcess();
  EXPECT_EQ(AppPinStore::shared()->currentPin(), "222222");
}

TEST(AppPinStoreTest, AKeychainThatCannotBeReadNowCountsNothingAndLosesNothing) {
  AppHarness harness(offlineHarness());
  ASSERT_TRUE(AppPinStore::shared()->setPin("246810"));
  SecKeychainSetFailures({.deviceLocked = true});
  EXPECT_EQ(AppPinStore::shared()->currentPin(), std::nullopt);
  // An unreadable PIN is answered like a missing one, so this entry costs no attempt.
  EXPECT_EQ(PinLockout::shared()->checkPin("000000"), PinCheckOutcome::noPinStored);
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
  SecKeychainSetFailures({});
  EXPECT_EQ(AppPinStore::shared()->currentPin(), "246810");
}

TEST(AppPinStoreTest, WithoutAPinAnEntryChangesNothing) {
  AppHarness harness(offlineHarness());
  auto& defaults = UserDefaults::standard();
  AppPinStore::shared()->removePin();  // nothing to remove: no effect
  const auto before = defaults.dictionaryRepresentation();
  // Repeated, with the whole defaults dictionary compared afterwards, so a counter or a block
  // written there under whatever key would show.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PinLockout::shared()->checkPin("123456"), PinCheckOutcome::noPinStored);
  EXPECT_EQ(defaults.dictionaryRepresentation(), before);
}

TEST(AppPinStoreTest, RemovingThePinRemovesTheLegacyOneToo) {
  AppHarness harness(offlineHarness());
  auto store = AppPinStore::shared();
  ASSERT_TRUE(store->setPin("246810"));
  // Planted after setPin, so both copies exist. If removePin cleared the keychain alone, the next
  // read would bring "135790" back.
  UserDefaults::standard().set("135790", "pinCode");
  store->removePin();
  EXPECT_FALSE(pinItem());
  EXPECT_EQ(store->currentPin(), std::nullopt);
}

}  // namespace
