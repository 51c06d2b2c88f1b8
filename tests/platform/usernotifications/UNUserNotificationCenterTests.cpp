#include "platform/usernotifications/UNUserNotificationCenter.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct RecordingDelegate : UNUserNotificationCenterDelegate {
  std::vector<std::string> calls;
  UNNotificationPresentationOptions answer = UNNotificationPresentationOptionBanner;
  void willPresent(UNUserNotificationCenter&, const UNNotification& notification,
                   std::function<void(UNNotificationPresentationOptions)> completion) override {
    EXPECT_TRUE(Thread::isMainThread());
    calls.push_back("willPresent " +
                    *std::any_cast<std::string>(&notification.request.content.userInfo.at("transactionID")));
    completion(answer);
  }
  void didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                  std::function<void()> completion) override {
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(response.actionIdentifier, UNNotificationDefaultActionIdentifier);
    auto& info = response.notification.request.content.userInfo;
    calls.push_back("didReceive " + *std::any_cast<std::string>(&info.at("transactionID")) + " " +
                    *std::any_cast<std::string>(&info.at("x-cluster-name")));
    completion();
  }
};

std::map<std::string, std::any> push(const std::string& id) {
  return {{"transactionID", id}, {"x-cluster-name", std::string("cluster-a")}};
}

TEST(UNUserNotificationCenterTest, DeliveriesReachTheDelegateOnMainInThePlatformsOrder) {
  auto env = Environment::make();
  auto delegate = std::make_shared<RecordingDelegate>();
  UNUserNotificationCenter::current()->setDelegate(delegate);
  auto standIn = UserNotificationsStandIn::shared();

  standIn->deliver(push("T1"), UserNotificationsStandIn::Delivery::foreground);
  standIn->deliver(push("T2"), UserNotificationsStandIn::Delivery::foregroundThenTap);
  standIn->deliver(push("T3"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPresent T1", "willPresent T2", "didReceive T3 cluster-a",
                                                       "didReceive T2 cluster-a"}));

  delegate->calls.clear();
  delegate->answer = 0;  // not shown, so nothing to tap
  standIn->deliver(push("T4"), UserNotificationsStandIn::Delivery::foregroundThenTap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"willPresent T4"});

  delegate.reset();  // held weakly: a delivery to a gone delegate is dropped
  standIn->deliver(push("T5"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(standIn->records().back().call, "presented");
}

struct Registration : RemoteNotificationsDelegate {
  std::optional<Data> token;
  std::optional<NSError> error;
  void didRegisterForRemoteNotifications(const Data& deviceToken) override { token = deviceToken; }
  void didFailToRegisterForRemoteNotifications(const NSError& e) override { error = e; }
};

TEST(UNUserNotificationCenterTest, PermissionAndRegistrationGiveTheScriptedAnswers) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  standIn->setAuthorizationAnswer(false);
  std::atomic<int> answers{0};
  std::atomic<bool> granted{true}, onMain{true};
  auto center = UNUserNotificationCenter::current();
  auto ask = [&] {
    center->requestAuthorization(UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
                                 [&](bool g, std::optional<NSError>) {
                                   granted = g;
                                   onMain = Thread::isMainThread();
                                   answers++;
                                 });
  };
  ask();
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));
  EXPECT_FALSE(granted);
  EXPECT_FALSE(onMain);
  standIn->setAuthorizationAnswer(true);
  ask();  // the person was asked once: the answer stays
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 2; }));
  EXPECT_FALSE(granted);
  EXPECT_EQ(center->authorizationStatus(), UNAuthorizationStatus::denied);
  EXPECT_EQ(standIn->records()[0].presentationOptions, 7u);

  auto registration = std::make_shared<Registration>();
  registerForRemoteNotifications(registration);
  env->mainRunLoop().runUntilIdle();
  ASSERT_TRUE(registration->token);
  EXPECT_EQ(registration->token->size(), 32u);
  standIn->setRegistrationAnswer(std::nullopt);
  registerForRemoteNotifications(registration);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(registration->error);
}

}  // namespace
