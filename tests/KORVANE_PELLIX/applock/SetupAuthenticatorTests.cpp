/*
 * Covers device flags that are kept in UserDefaults under the vendor identifier, a hyphen and the
 * flag's name, and that read false and are not stored when the device has no identifier.
 */
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SetupAuthenticatorTest, FlagsLiveUnderTheVendorIdentifierAndReadFalseUntilWritten) {
  AppHarness harness(offlineHarness());
  auto flags = SetupAuthenticator::shared();
  const std::string key = std::string(AppHarness::vendorID) + "-requireAuth";
  EXPECT_FALSE(flags->getDeviceFlag(SetupAuthenticator::requireAuth));
  flags->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  // Reading the raw key pins down where the flag is stored, which a round trip through the getter
  // would not show.
  EXPECT_EQ(UserDefaults::standard().typedBool(key), true);
  EXPECT_TRUE(flags->getDeviceFlag(SetupAuthenticator::requireAuth));
  // After a restart the value has to come from the stored defaults, and the shared object is
  // fetched anew.
  harness.restartProcess();
  EXPECT_TRUE(SetupAuthenticator::shared()->getDeviceFlag(SetupAuthenticator::requireAuth));
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  EXPECT_EQ(UserDefaults::standard().typedBool(key), false);
}

TEST(SetupAuthenticatorTest, WithoutAVendorIdentifierAFlagReadsFalseAndIsNotWritten) {
  auto device = AppHarness::defaultDevice();
  device.identifierForVendor.reset();
  AppHarness harness(offlineHarness(device));
  // This is the key that a missing identifier would give if it were treated as empty text. It
  // holds true, so a false answer shows that it is not used.
  UserDefaults::standard().set(true, "-requireAuth");
  auto flags = SetupAuthenticator::shared();
  EXPECT_FALSE(flags->getDeviceFlag(SetupAuthenticator::requireAuth));
  // Comparing the whole store catches a write under any key, not just the expected one.
  const auto before = UserDefaults::standard().dictionaryRepresentation();
  flags->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(), before);
  EXPECT_NE(logFileContents().find("[ERROR] No vendor identifier: the device flag requireAuth is not stored"),
            std::string::npos);
}

}  // namespace
