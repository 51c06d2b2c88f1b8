// The demo phone's pushes as a person meets them across restarts and beside a second phone:
// every installation has its own device token, and a restart brings back no push it handled.

#include "KORVANE_PELLIX/program/InstallPush.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushMessaging.h"
#include "service/ControlPort.h"
#include "service/StandIn.h"
#include "tests/service/FreshDeviceKey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Records the transaction id of each tapped notification in arrival order, so both the size and
// the order of `transactions` tell what came through. A payload without a string under
// "transactionID" throws from `at` or `any_cast` and fails the test.
struct Taps : UNUserNotificationCenterDelegate {
  std::vector<std::string> transactions;
  void didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                  std::function<void()> completion) override {
    transactions.push_back(
        std::any_cast<std::string>(response.notification.request.content.userInfo.at("transactionID")));
    completion();
  }
};

// Reads the file byte for byte. A missing file gives an empty string, so a comparison with it
// fails instead of throwing.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(InstallPushTest, EachInstallationKeepsATokenOfItsOwn) {
  auto env = Environment::make();
  const auto phone = env->containerPath() / "phone", other = env->containerPath() / "other";
  auto token = pushTokenOf(phone);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 32u);
  EXPECT_EQ(pushTokenOf(phone), token) << "kept across starts";
  // This call also leaves the `other` folder in place, which the write of the unreadable token
  // below depends on.
  EXPECT_NE(pushTokenOf(other), token) << "another phone, another token";
  EXPECT_NE(*token, Data(32, 0xA5)) << "no token shared by every install";

  // A token that does not read is not replaced: the service knows the phone by it.
  std::ofstream(other / ".push-token") << "not a token";
  EXPECT_FALSE(pushTokenOf(other));
  EXPECT_EQ(contents(other / ".push-token"), "not a token");
}

TEST(InstallPushTest, ARestartBringsBackNoPushTheInstallationHandled) {
  auto env = Environment::make();
  Environment* raw = env.get();
  // The service reads the environment's own clock, shifted to seconds since 1970, so one `advance`
  // moves both sides. The lambda holds a bare pointer: `env` is declared first and so outlives the
  // service.
  auto service = standin::StandIn::start(
      standin::Config::forTests([raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; }));
  ASSERT_TRUE(service);
  auto control = standin::ControlPort::start(*service, 0);
  ASSERT_TRUE(control);
  const auto folder = env->containerPath() / "phone";
  auto token = pushTokenOf(folder);
  ASSERT_TRUE(token);
  auto messaging = PushMessaging::messaging();
  PushMessaging::configure();
  messaging->setAPNSToken(*token);
  // The messaging token is there only once the main loop has run, and the device seeded below is
  // registered with it.
  env->mainRunLoop().runUntilIdle();
  ASSERT_TRUE(messaging->fcmToken());
  service->seedOwner(standin::OwnerSeed{"dung", "pw", "device-d", "vendor-d"});
  ASSERT_TRUE(service->seedActivatedDevice(
      standin::DeviceSeed{"dung", "device-d", "vendor-d", freshDevicePublicKey(), *messaging->fcmToken()}));
  auto taps = std::make_shared<Taps>();
  UNUserNotificationCenter::current()->setDelegate(taps);
  auto endpoint = URL::make("http://127.0.0.1:" + std::to_string(control->port()) + "/pushes");
  ASSERT_TRUE(endpoint);
  auto deliver = [](const JSON& payload) { UserNotificationsStandIn::shared()->deliverRemote(payload); };

  auto channel = openKeptPushChannel(*endpoint, folder, deliver);
  const std::string first = service->createRequest("dung"), second = service->createRequest("dung");
  env->clock().advance(1.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return taps->transactions.size() == 2; }));

  // The program starts again on the same folder; settled or not, those two do not come again.
  channel.reset();
  channel = openKeptPushChannel(*endpoint, folder, deliver);
  env->clock().advance(1.0);
  // The poll must be seen under way first; otherwise the wait for its end could pass before any
  // poll ran, and zero deliveries would prove nothing.
  ASSERT_TRUE(channel->isPolling());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return !channel->isPolling(); }));
  EXPECT_EQ(channel->delivered(), 0);
  const std::string third = service->createRequest("dung");
  env->clock().advance(1.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return taps->transactions.size() == 3; }));
  // Equality of the whole list also rules out a repeat: a push delivered again would add a fourth
  // entry or change the order.
  EXPECT_EQ(taps->transactions, (std::vector<std::string>{first, second, third}));

  // A kept id that does not read counts as none.
  channel.reset();
  // With no usable last id the channel starts from the beginning: the three earlier pushes arrive
  // again, and 3 + 3 makes the 6 awaited below.
  std::ofstream(folder / ".push-channel-last-id") << "garbage";
  channel = openKeptPushChannel(*endpoint, folder, deliver);
  env->clock().advance(1.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return taps->transactions.size() == 6; }));
  channel->close();
  env->mainRunLoop().runUntilIdle();
}

}  // namespace
