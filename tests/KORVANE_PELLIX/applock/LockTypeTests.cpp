/*
 * Pins down how the stored lock type is read and how some operation keys are spelt. storedLockType
 * accepts five exact texts under "checkLocked"; other case, padding, another value type or no
 * value gives nullopt.
 */
#include "KORVANE_PELLIX/applock/LockType.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LockTypeTest, TheStoredLockTypeIsReadWithoutConversion) {
  AppHarness harness(offlineHarness());
  struct Case {
    const char* name;
    std::optional<PropertyListValue> stored;
    std::optional<LockType> read;
  };
  // "NONE" and an absent value are different results: the first reads as LockType::NONE, the
  // second as nullopt.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"lower case", PropertyListValue("pin"), std::nullopt},
      {"a number", PropertyListValue(int64_t{1}), std::nullopt},
      {"a Boolean", PropertyListValue(true), std::nullopt},
      {"padded", PropertyListValue("PIN "), std::nullopt},
      {"NOLOCK", PropertyListValue("NOLOCK"), LockType::NOLOCK},
      {"PIN", PropertyListValue("PIN"), LockType::PIN},
      {"TOUCHID", PropertyListValue("TOUCHID"), LockType::TOUCHID},
      {"IDENTITY", PropertyListValue("IDENTITY"), LockType::IDENTITY},
      {"NONE", PropertyListValue("NONE"), LockType::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = UserDefaults::standard();
    if (c.stored)
      defaults.set(*c.stored, "checkLocked");
    else
      defaults.removeObject("checkLocked");
    EXPECT_EQ(storedLockType(), c.read);
    if (c.read) {
      // The way back must give the same text, so that a type written through rawValue is read as
      // itself.
      EXPECT_EQ(PropertyListValue(std::string(rawValue(*c.read))), *c.stored) << "raw value";
    }
  }
}

TEST(LockTypeTest, OperationKeysAreToldApartByEveryCharacter) {
  // The three c's belong to the key. Tidying the spelling on one side would stop the two from
  // matching.
  EXPECT_STREQ(OperationKey::GenerateAcccessToken, "GenerateAcccessToken");
  EXPECT_STREQ(OperationKey::Home_GenerateAcccessToken, "Home_GenerateAcccessToken");
  // Wrapping one side in std::string makes EXPECT_NE compare characters; two plain pointers would
  // be compared by address.
  EXPECT_NE(std::string(OperationKey::change_scal), OperationKey::change_scal_request);
  EXPECT_NE(std::string(OperationKey::change_scal), OperationKey::change_scal_response);
}

}  // namespace
