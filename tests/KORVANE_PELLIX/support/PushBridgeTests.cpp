#include "tests/KORVANE_PELLIX/support/PushBridge.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushMessaging.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/service/FreshDeviceKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes each callback as its name and the push's transaction ID in one list, so a single
// comparison covers the kind, the order and the identity of what arrived.
struct Notifications : UNUserNotificationCenterDelegate {
  std::vector<std::string> calls;
  static std::string idOf(const UNNotification& notification) {
    // A payload without the key, or with a value that is not a string, throws here instead of
    // recording an empty ID.
    return std::any_cast<std::string>(notification.request.content.userInfo.at("transactionID"));
  }
  void willPresent(UNUserNotificationCenter&, const UNNotification& notification,
                   std::function<void(UNNotificationPresentationOptions)> completion) override {
    calls.push_back("willPresent " + idOf(notification));
    // Asking for the banner is what makes a tap possible in front: the bridge taps only a banner
    // that is shown.
    completion(UNNotificationPresentationOptionBanner);
  }
  void didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                  std::function<void()> completion) override {
    calls.push_back("didReceive " + idOf(response.notification));
    completion();
  }
};

// The launch sets the notification delegate, as the application's delegate does.
struct App : UIApplicationDelegate {
  std::shared_ptr<Notifications> notifications = std::make_shared<Notifications>();
  bool didFinishLaunching(UIApplication&, const std::map<std::string, std::any>&) override {
    UNUserNotificationCenter::current()->setDelegate(notifications);
    return true;
  }
};

// The device registers for pushes, then is activated: the service knows its registration.
void registerAndActivate(AppHarness& harness) {
  PushMessaging::configure();
  PushMessaging::messaging()->setAPNSToken(Data(32, 0x5C));
  harness.driver().runUntilIdle();
  ASSERT_TRUE(PushMessaging::messaging()->fcmToken());
  ASSERT_TRUE(harness.seedActivatedDevice());
}

TEST(PushBridgeTest, ARequestsPushStartsTheAppAndReachesItAsATap) {
  AppHarness harness;
  registerAndActivate(harness);
  std::string id = harness.service().createRequest(ActivatedDeviceSeed{}.username);
  harness.driver().runUntilIdle();  // the push reaches the phone before the app runs

  auto app = std::make_shared<App>();
  UIApplication::shared()->launch(app, {});
  ASSERT_TRUE(harness.runUntil([&] { return !app->notifications->calls.empty(); }));
  // No willPresent comes first, because the app was not in front when the push arrived.
  EXPECT_EQ(app->notifications->calls, std::vector<std::string>{"didReceive " + id});
  auto delivered = harness.pushes().delivered();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0]["transactionID"], id);
  EXPECT_TRUE(delivered[0]["aps"]["alert"].contains("title"));
}

TEST(PushBridgeTest, InFrontAPushIsPresentedAndTappedOnlyWhenThePersonTapsIt) {
  AppHarness harness;
  registerAndActivate(harness);
  auto app = std::make_shared<App>();
  UIApplication::shared()->launch(app, {});
  auto& calls = app->notifications->calls;

  std::string first = harness.service().createRequest(ActivatedDeviceSeed{}.username);
  ASSERT_TRUE(harness.runUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"willPresent " + first, "didReceive " + first}));

  calls.clear();
  // Set before the second request, since it affects only pushes that arrive afterwards.
  harness.pushes().setTapped(false);
  std::string second = harness.service().createRequest(ActivatedDeviceSeed{}.username);
  ASSERT_TRUE(harness.runUntil([&] { return !calls.empty(); }));
  // The wait above ends at willPresent; running until idle gives an unwanted tap time to show
  // itself.
  harness.driver().runUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"willPresent " + second});
}

TEST(PushBridgeTest, PushesForAnotherPhoneStayAwayAndRestartsDoNotStopThem) {
  AppHarness harness;
  registerAndActivate(harness);
  harness.service().seedOwner(standin::OwnerSeed{"someone.else", "pw", "device-x", "vendor-x"});
  harness.service().createRequest("someone.else");  // no device of theirs has a registration
  ASSERT_TRUE(harness.service().seedActivatedDevice(
      standin::DeviceSeed{"someone.else", "device-x", "vendor-x", freshDevicePublicKey(), "pm:another-phone"}));
  harness.service().createRequest("someone.else");
  // Two requests were made for this owner but one push is counted: the first had no registration
  // to be sent to.
  ASSERT_TRUE(harness.runUntil([&] { return harness.pushes().sentElsewhere() == 1; }));
  EXPECT_TRUE(harness.pushes().delivered().empty());

  harness.restartProcess();
  auto app = std::make_shared<App>();
  UIApplication::shared()->launch(app, {});
  std::string id = harness.service().createRequest(ActivatedDeviceSeed{}.username);
  // The app is in front again, so one push makes two calls and the tap is the last.
  ASSERT_TRUE(harness.runUntil([&] { return app->notifications->calls.size() == 2; }));
  EXPECT_EQ(app->notifications->calls.back(), "didReceive " + id);
}

}  // namespace
