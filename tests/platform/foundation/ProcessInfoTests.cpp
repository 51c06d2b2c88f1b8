/*
 * Covers parsing and comparing system versions, then the uptime. The version comes from the device
 * facts and the uptime from the environment's clock, and the test changes both while holding one
 * ProcessInfo reference.
 */
#include "platform/foundation/ProcessInfo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessInfoTest, SystemVersionsCompareByTheirParts) {
  // Parts that are absent or not a number become 0, a fourth part is dropped, and "-1" gives all
  // zeros.
  const std::pair<const char*, OperatingSystemVersion> cases[] = {
      {"15", {15, 0, 0}},   {"14.8", {14, 8, 0}}, {"15.4.1", {15, 4, 1}},   {"9.3", {9, 3, 0}},
      {"15.x", {15, 0, 0}}, {"", {0, 0, 0}},      {"16.0.1.2", {16, 0, 1}}, {"-1", {0, 0, 0}},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(OperatingSystemVersion::parse(text), expected) << text;

  auto environment = Environment::make();
  // Taken once before the updates, so the calls below must see each new version through it.
  const auto& info = ProcessInfo::processInfo();
  // Text order would put "9.3" after "14.0"; the parts do not.
  const std::tuple<const char*, bool, bool> branches[] = {{"9.3", false, false}, {"13.7", false, false},
                                                          {"14.0", true, false}, {"14.8.1", true, false},
                                                          {"15.0", true, true},  {"16.2", true, true}};
  for (auto [version, at14, at15] : branches) {
    environment->updateDevice([&](DeviceFacts& device) { device.systemVersion = version; });
    EXPECT_EQ(info.isOperatingSystemAtLeast({14, 0, 0}), at14) << version;
    EXPECT_EQ(info.isOperatingSystemAtLeast({15, 0, 0}), at15) << version;
  }
  EXPECT_EQ(info.systemUptime(), environment->clock().uptime());
  environment->clock().advance(2.5);
  // Exact equality works because the test moves this clock itself and 2.5 is exact in binary.
  EXPECT_EQ(info.systemUptime(), Clock::manualStartUptime + 2.5);
}

}  // namespace
