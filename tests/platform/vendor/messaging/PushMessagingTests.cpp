/*
 * Drives the shared push messaging object through configuration, a device token, a refresh and a
 * restart, and checks the token it reports and those its delegate hears. Each test makes its
 * Environment first and runs the main run loop until idle before it looks for a new token.
 */
#include "platform/vendor/messaging/PushMessaging.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps what it hears in order, empty values included, so an empty list means the delegate was not
// called at all.
struct Listener : PushMessagingDelegate {
  std::vector<std::optional<std::string>> tokens;
  void didReceiveRegistrationToken(PushMessaging&, std::optional<std::string> token) override {
    tokens.push_back(token);
  }
};

TEST(PushMessagingTest, TokenComesOnceConfiguredWithADeviceTokenAndRefreshesReachTheDelegate) {
  auto env = Environment::make();
  auto messaging = PushMessaging::messaging();
  auto listener = std::make_shared<Listener>();
  messaging->setDelegate(listener);
  // A device token alone yields nothing; the registration token needs configure() as well. These
  // two bytes come back as hex in "pm:01ab".
  messaging->setAPNSToken(Data{0x01, 0xab});
  env->mainRunLoop().runUntilIdle();
  EXPECT_FALSE(messaging->fcmToken()) << "not configured yet";
  PushMessaging::configure();
  // The repeat is logged but asks for no second token: below, "token" stands between the two
  // "configure" entries.
  PushMessaging::configure();
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(messaging->fcmToken(), "pm:01ab");
  messaging->refreshToken("rotated");
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(listener->tokens, (std::vector<std::optional<std::string>>{"pm:01ab", "rotated"}));
  EXPECT_EQ(messaging->calls(),
            (std::vector<std::string>{"setDelegate", "setAPNSToken", "configure", "token", "configure"}));
}

TEST(PushMessagingTest, ARefusedRegistrationLeavesNoToken) {
  auto env = Environment::make();
  auto messaging = PushMessaging::messaging();
  // Scripted before configure() and the device token, which together set off the registration.
  messaging->scriptToken(std::nullopt);
  PushMessaging::configure();
  messaging->setAPNSToken(Data{1});
  auto listener = std::make_shared<Listener>();
  messaging->setDelegate(listener);
  env->mainRunLoop().runUntilIdle();
  EXPECT_FALSE(messaging->fcmToken());
  EXPECT_TRUE(listener->tokens.empty());
}

TEST(PushMessagingTest, ARestartKeepsTheRegistrationAndDropsTheConfigurationAndDelegate) {
  auto env = Environment::make();
  auto messaging = PushMessaging::messaging();
  auto before = std::make_shared<Listener>();
  PushMessaging::configure();
  messaging->setDelegate(before);
  messaging->setAPNSToken(Data{0x01, 0xab});
  env->mainRunLoop().runUntilIdle();
  messaging->refreshToken("rotated");
  env->mainRunLoop().runUntilIdle();

  env->restartProcess();

  EXPECT_EQ(PushMessaging::messaging(), messaging);
  EXPECT_FALSE(messaging->isConfigured());
  EXPECT_FALSE(messaging->fcmToken()) << "not configured in this process yet";
  EXPECT_EQ(messaging->registeredToken(), "rotated") << "where the push service delivers all the same";
  auto after = std::make_shared<Listener>();
  messaging->setDelegate(after);
  PushMessaging::configure();
  // Another device token on purpose: a fresh registration would not come back as "rotated".
  messaging->setAPNSToken(Data{0x02});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(messaging->fcmToken(), "rotated") << "the service's registration, not a new one";
  EXPECT_EQ(after->tokens, (std::vector<std::optional<std::string>>{"rotated"}));
  // The old listener is still alive here, yet hears nothing after the restart.
  EXPECT_EQ(before->tokens, (std::vector<std::optional<std::string>>{"pm:01ab", "rotated"}));
  auto calls = messaging->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "token"), 1) << "issued once";
}

}  // namespace
