/*
 * Checks that reachability flags are worked out from the environment's device facts on each query,
 * and that null arguments are refused.
 */
#include "platform/systemconfiguration/SCNetworkReachability.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

TEST(SCNetworkReachabilityTest, FlagsFollowTheDeviceSwitchAtCallTime) {
  auto environment = Environment::make();
  sockaddr_in zero{};
  zero.sin_family = AF_INET;
  auto target = SCNetworkReachabilityCreateWithAddress(reinterpret_cast<const sockaddr*>(&zero));
  ASSERT_TRUE(target);
  SCNetworkReachabilityFlags flags{};
  ASSERT_TRUE(SCNetworkReachabilityGetFlags(target, &flags));
  EXPECT_TRUE(flags & kSCNetworkReachabilityFlagsReachable);
  EXPECT_FALSE(flags & kSCNetworkReachabilityFlagsConnectionRequired);

  // Keeping the first target matters: a new one would pass even if flags were fixed at creation.
  environment->updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  ASSERT_TRUE(SCNetworkReachabilityGetFlags(target, &flags));
  EXPECT_FALSE(flags & kSCNetworkReachabilityFlagsReachable) << "read again, not cached";

  EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(nullptr));
  EXPECT_FALSE(SCNetworkReachabilityGetFlags(nullptr, &flags));
  EXPECT_FALSE(SCNetworkReachabilityGetFlags(target, nullptr));
}

}  // namespace
