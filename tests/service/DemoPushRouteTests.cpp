// The demo's push route across two processes: the service keeps its pushes at the control port,
// the device's program fetches them and hands them to the notification stand-in.

#include "service/ControlPort.h"
#include "service/StandIn.h"
#include "tests/service/FreshDeviceKey.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushChannel.h"
#include "platform/vendor/messaging/PushMessaging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the transaction ID of each response in arrival order, so the test can check which pushes
// came through and in what sequence.
struct Taps : UNUserNotificationCenterDelegate {
  std::vector<std::string> transactions;
  void didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                  std::function<void()> completion) override {
    auto& info = response.notification.request.content.userInfo;
    // A payload without the key makes at() throw, and one whose value is not a std::string makes
    // any_cast throw, so a malformed push fails here and is not recorded as an empty ID.
    transactions.push_back(std::any_cast<std::string>(info.at("transactionID")));
    completion();
  }
};

TEST(DemoPushRouteTest, PushesForThisDeviceReachItsNotificationCentre) {
  auto env = Environment::make();
  Environment* raw = env.get();
  // The service runs on the environment's clock, shifted from the 2001 reference date to Unix
  // seconds. The callback holds a bare pointer, so env must outlive the service; declaring it
  // first ensures that.
  auto service = standin::StandIn::start(
      standin::Config::forTests([raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; }));
  ASSERT_TRUE(service);
  auto control = standin::ControlPort::start(*service, 0);
  ASSERT_TRUE(control);

  auto messaging = PushMessaging::messaging();
  PushMessaging::configure();
  messaging->setAPNSToken(Data(32, 0xA5));
  env->mainRunLoop().runUntilIdle();
  // The token has to exist by now, because the device seed below carries its value and pushes are
  // matched to this phone by it.
  ASSERT_TRUE(messaging->fcmToken());
  service->seedOwner(standin::OwnerSeed{"dung", "pw", "device-d", "vendor-d"});
  service->seedOwner(standin::OwnerSeed{"other", "pw", "device-o", "vendor-o"});
  ASSERT_TRUE(service->seedActivatedDevice(
      standin::DeviceSeed{"dung", "device-d", "vendor-d", freshDevicePublicKey(), *messaging->fcmToken()}));
  ASSERT_TRUE(service->seedActivatedDevice(
      standin::DeviceSeed{"other", "device-o", "vendor-o", freshDevicePublicKey(), "pm:another-phone"}));

  auto taps = std::make_shared<Taps>();
  UNUserNotificationCenter::current()->setDelegate(taps);
  auto endpoint = URL::make("http://127.0.0.1:" + std::to_string(control->port()) + "/pushes");
  ASSERT_TRUE(endpoint);
  auto channel = PushChannel::open(
      *endpoint, [](const JSON& payload) { UserNotificationsStandIn::shared()->deliverRemote(payload); });

  // The other owner's request sits between the two for this phone. If the route ignored the push
  // token, its ID would show up among the expected ones.
  std::string mine = service->createRequest("dung");
  service->createRequest("other");
  std::string again = service->createRequest("dung");
  env->clock().advance(1.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return taps->transactions.size() == 2; }));
  EXPECT_EQ(taps->transactions, (std::vector<std::string>{mine, again}));

  // Each push once: later polls find nothing new.
  env->clock().advance(1.0);
  // Seeing a poll under way and then waiting for it to end proves that another fetch took place.
  // Without both steps the count of 2 could simply be the one left from before.
  ASSERT_TRUE(channel->isPolling());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return !channel->isPolling(); }));
  EXPECT_EQ(channel->delivered(), 2);
  std::string third = service->createRequest("dung");
  env->clock().advance(1.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return taps->transactions.size() == 3; }));
  EXPECT_EQ(taps->transactions.back(), third);

  channel->close();
  service->createRequest("dung");
  // Five seconds is well past the one-second step that was enough for a poll above, so the
  // unchanged count of 3 shows that closing stopped the polling.
  env->clock().advance(5.0);
  EXPECT_FALSE(channel->isPolling()) << "a closed channel fetches nothing";
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(taps->transactions.size(), 3u);
}

}  // namespace
