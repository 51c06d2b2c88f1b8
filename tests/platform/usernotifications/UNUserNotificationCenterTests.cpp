#include "platform/usernotifications/UNUserNotificationCenter.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Turns each call into a short string, such as "willPresent T1", so that a test can compare order
// and content in one vector. Both callbacks run their completion before returning.
struct RecordingDelegate : UNUserNotificationCenterDelegate {
  std::vector<std::string> calls;
  // Handed back for every willPresent. A test sets it to 0 to refuse the banner, which also
  // prevents the tap that would follow it.
  UNNotificationPresentationOptions answer = UNNotificationPresentationOptionBanner;
  void willPresent(UNUserNotificationCenter&, const UNNotification& notification,
                   std::function<void(UNNotificationPresentationOptions)> completion) override {
    EXPECT_TRUE(Thread::isMainThread());
    // The pointer form of any_cast gives null when the stored type is not exactly std::string, and
    // at() throws on a missing key, so payloads used here must carry transactionID as a
    // std::string.
    calls.push_back("willPresent " +
                    *std::any_cast<std::string>(&notification.request.content.userInfo.at("transactionID")));
    completion(answer);
  }
  void didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                  std::function<void()> completion) override {
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(response.actionIdentifier, UNNotificationDefaultActionIdentifier);
    auto& info = response.notification.request.content.userInfo;
    // Reads x-cluster-name as well, so a tap also shows that the rest of the payload came through:
    // "didReceive T3 cluster-a".
    calls.push_back("didReceive " + *std::any_cast<std::string>(&info.at("transactionID")) + " " +
                    *std::any_cast<std::string>(&info.at("x-cluster-name")));
    completion();
  }
};

// The explicit std::string matters: a bare literal would be stored in the std::any as a const
// char*, and the delegate's any_cast to std::string would then yield null.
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
  // T2's tap comes last although T2 was delivered before T3: it can only follow the delegate's
  // answer to willPresent, and by then T3's tap is already waiting.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPresent T1", "willPresent T2", "didReceive T3 cluster-a",
                                                       "didReceive T2 cluster-a"}));

  delegate->calls.clear();
  delegate->answer = 0;  // not shown, so nothing to tap
  standIn->deliver(push("T4"), UserNotificationsStandIn::Delivery::foregroundThenTap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"willPresent T4"});

  delegate.reset();  // held weakly: a gone delegate hears nothing
  standIn->deliver(push("T5"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(standIn->records().back().call, "presented");
}

// Keeps the latest token and error apart, both empty until an answer comes. Nothing clears them,
// so after a success and then a failure both are set.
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
  // These start at the opposite of what is expected, so a callback that failed to write them would
  // fail the checks. They are atomic because the callback runs on another thread.
  std::atomic<bool> granted{true}, onMain{true};
  auto center = UNUserNotificationCenter::current();
  auto ask = [&] {
    center->requestAuthorization(UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
                                 [&](bool g, std::optional<NSError>) {
                                   granted = g;
                                   onMain = Thread::isMainThread();
                                   // Counted last: once the waiting test sees the new count,
                                   // granted and onMain already hold this answer's values.
                                   answers++;
                                 });
  };
  ask();
  // Waits for the count instead of for an idle loop, because the answer comes from another thread
  // and an idle main loop does not prove it has arrived.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));
  EXPECT_FALSE(granted);
  EXPECT_FALSE(onMain);
  standIn->setAuthorizationAnswer(true);
  ask();  // the person was asked once: the answer stays
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 2; }));
  EXPECT_FALSE(granted);
  EXPECT_EQ(center->authorizationStatus(), UNAuthorizationStatus::denied);
  // The first record is the first request, and its options field holds the three requested bits
  // joined: badge 1, sound 2 and alert 4 make 7.
  EXPECT_EQ(standIn->records()[0].presentationOptions, 7u);

  auto registration = std::make_shared<Registration>();
  registerForRemoteNotifications(registration);
  env->mainRunLoop().runUntilIdle();
  ASSERT_TRUE(registration->token);
  EXPECT_EQ(registration->token->size(), 32u);
  // An empty answer scripts a failure, so the same registration object now receives an error. Its
  // token from the first round is still set, which is why only the error is checked.
  standIn->setRegistrationAnswer(std::nullopt);
  registerForRemoteNotifications(registration);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(registration->error);
}

// Sets the notification delegate while launching, as the application's delegate does.
struct LaunchingAppDelegate : UIApplicationDelegate {
  // Owns the recorder for the center, which would otherwise lose it. Left null, the launch sets no
  // delegate at all.
  std::shared_ptr<RecordingDelegate> notifications;
  size_t callsDuringLaunch = 0;
  bool didFinishLaunching(UIApplication&, const std::map<std::string, std::any>&) override {
    if (notifications) UNUserNotificationCenter::current()->setDelegate(notifications);
    // Read straight after setDelegate, still inside the launch callback, so a kept tap handed over
    // synchronously would show up as a count above 0.
    if (notifications) callsDuringLaunch = notifications->calls.size();
    return true;
  }
};

TEST(UNUserNotificationCenterTest, ATapBeforeLaunchReachesTheDelegateSetWhileLaunching) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  standIn->deliver(push("T1"), UserNotificationsStandIn::Delivery::tap);  // the tap that starts the app
  // Lets the tap arrive while there is neither a delegate nor a launched application, so that it
  // has to be kept for later.
  env->mainRunLoop().runUntilIdle();

  auto app = std::make_shared<LaunchingAppDelegate>();
  app->notifications = std::make_shared<RecordingDelegate>();
  UIApplication::shared()->launch(app, {});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(app->callsDuringLaunch, 0u) << "handed over once the launch code has run";
  EXPECT_EQ(app->notifications->calls, std::vector<std::string>{"didReceive T1 cluster-a"});
  // A second pass with nothing new delivered shows that handing over the kept tap also removes it.
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(app->notifications->calls.size(), 1u) << "once";
}

// Covers two ways to lose a tap: T1 is kept from before launch and dropped when the launch sets no
// delegate, while T2 arrives after launch and is not kept at all.
TEST(UNUserNotificationCenterTest, AfterLaunchATapWithoutADelegateIsLoggedAndDropped) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  auto center = UNUserNotificationCenter::current();
  auto late = std::make_shared<RecordingDelegate>();

  standIn->deliver(push("T1"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  // Capturing starts before the launch so that the line about T1 is caught wherever in the launch
  // or the following loop run it is written.
  testing::internal::CaptureStderr();
  UIApplication::shared()->launch(std::make_shared<LaunchingAppDelegate>(), {});  // sets no delegate
  standIn->deliver(push("T2"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  std::string log = testing::internal::GetCapturedStderr();
  // The log names notifications by a number in delivery order, not by transactionID: push-1 is T1
  // and push-2 is T2.
  EXPECT_NE(log.find("push-1 dropped"), std::string::npos) << log;
  EXPECT_NE(log.find("push-2 has no delegate"), std::string::npos) << log;

  center->setDelegate(late);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(late->calls.empty()) << "nothing kept for a delegate set after launch";
  // Shows that the late delegate does work, so its empty list above means the older taps are gone
  // and not that it was set wrongly.
  standIn->deliver(push("T3"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(late->calls, std::vector<std::string>{"didReceive T3 cluster-a"});
}

TEST(UNUserNotificationCenterTest, WithoutPermissionNothingIsShownOrTapped) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  auto delegate = std::make_shared<RecordingDelegate>();
  auto center = UNUserNotificationCenter::current();
  center->setDelegate(delegate);
  standIn->setAuthorizationAnswer(false);
  std::atomic<int> answers{0};
  center->requestAuthorization(UNAuthorizationOptionAlert, [&](bool, std::optional<NSError>) { answers++; });
  // The refusal must be in place before anything is delivered, or the deliveries below could meet
  // a status that is not yet denied.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));

  using Delivery = UserNotificationsStandIn::Delivery;
  for (auto delivery : {Delivery::foreground, Delivery::foregroundThenTap, Delivery::tap})
    standIn->deliver(push("T1"), delivery);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(delegate->calls.empty());
  std::vector<std::string> calls;
  for (const auto& record : standIn->records()) calls.push_back(record.call);
  // One request and three deliveries give four records. A refused delivery leaves a single
  // notShown whichever kind it was, with no separate record for the tap.
  EXPECT_EQ(calls, (std::vector<std::string>{"requestAuthorization", "notShown", "notShown", "notShown"}));

  // Sets the status directly, because a new request would only repeat the earlier denial. The
  // three T1 deliveries are not replayed afterwards; only T2 is presented.
  standIn->setAuthorizationStatus(UNAuthorizationStatus::authorized);  // turned on in the settings
  standIn->deliver(push("T2"), Delivery::foreground);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"willPresent T2"});
}

TEST(UNUserNotificationCenterTest, ARestartKeepsThePermissionAndDropsTheDelegateAndKeptTaps) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  auto delegate = std::make_shared<RecordingDelegate>();
  std::atomic<int> answers{0};
  UNUserNotificationCenter::current()->requestAuthorization(UNAuthorizationOptionAlert,
                                                            [&](bool, std::optional<NSError>) { answers++; });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));
  standIn->deliver(push("T1"), UserNotificationsStandIn::Delivery::tap);
  env->mainRunLoop().runUntilIdle();  // kept: no delegate yet

  env->restartProcess();

  EXPECT_EQ(UserNotificationsStandIn::shared(), standIn);
  auto center = UNUserNotificationCenter::current();
  EXPECT_EQ(center->authorizationStatus(), UNAuthorizationStatus::authorized) << "granted once, kept";
  // The test still owns the delegate, so a null here comes from the restart and not from the weak
  // pointer expiring.
  EXPECT_EQ(center->delegate(), nullptr);
  center->setDelegate(delegate);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(delegate->calls.empty()) << "the kept tap was the old process's";

  standIn->setAuthorizationStatus(UNAuthorizationStatus::denied);
  // The scripted answer is yes and granted starts true, so the false expected below can only come
  // from the stored denial.
  standIn->setAuthorizationAnswer(true);
  env->restartProcess();
  bool granted = true;
  UNUserNotificationCenter::current()->requestAuthorization(UNAuthorizationOptionAlert,
                                                            [&](bool g, std::optional<NSError>) {
                                                              granted = g;
                                                              // The atomic increment after the plain write to
                                                              // granted makes that value visible to the test once
                                                              // it reads a count of 2; the first request already
                                                              // brought it to 1.
                                                              answers++;
                                                            });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 2; }));
  EXPECT_FALSE(granted) << "a denial is not asked again after a restart";
}

TEST(UNUserNotificationCenterTest, APushPayloadBecomesTheUserInfo) {
  // The value form of any_cast throws on any other type, so the casts below also pin the type
  // chosen for each JSON value: whole numbers become int64_t, fractions double, objects and arrays
  // nested maps and vectors.
  auto info = userInfoFromPayload(JSON::parse(
      R"({"transactionID": "T1", "aps": {"alert": {"title": "New", "body": "Sign"}}, "badge": 3,
          "ratio": 1.5, "big": 18446744073709551615, "silent": true, "tags": [1, "a"], "gone": null})"));
  EXPECT_EQ(std::any_cast<std::string>(info.at("transactionID")), "T1");
  auto aps = std::any_cast<std::map<std::string, std::any>>(info.at("aps"));
  auto alert = std::any_cast<std::map<std::string, std::any>>(aps.at("alert"));
  EXPECT_EQ(std::any_cast<std::string>(alert.at("body")), "Sign");
  EXPECT_EQ(std::any_cast<int64_t>(info.at("badge")), 3);
  EXPECT_EQ(std::any_cast<double>(info.at("ratio")), 1.5);
  // 18446744073709551615 is above the int64_t maximum of 9223372036854775807, so it is kept as a
  // double, rounded just as the literal here is.
  EXPECT_EQ(std::any_cast<double>(info.at("big")), 18446744073709551615.0);
  EXPECT_TRUE(std::any_cast<bool>(info.at("silent")));
  auto tags = std::any_cast<std::vector<std::any>>(info.at("tags"));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(std::any_cast<int64_t>(tags[0]), 1);
  // A JSON null keeps its key with an empty std::any, so at() still finds it. A payload that is
  // not an object, like the array below, gives an empty map.
  EXPECT_FALSE(info.at("gone").has_value());
  EXPECT_TRUE(userInfoFromPayload(JSON::array({1})).empty());
}

TEST(UNUserNotificationCenterTest, ARemotePushIsMetAsTheApplicationsStateAllows) {
  auto env = Environment::make();
  auto standIn = UserNotificationsStandIn::shared();
  auto payload = [](const std::string& id) { return JSON{{"transactionID", id}, {"x-cluster-name", "cluster-a"}}; };
  standIn->deliverRemote(payload("T1"));  // the tap that starts the app
  env->mainRunLoop().runUntilIdle();
  auto app = std::make_shared<LaunchingAppDelegate>();
  app->notifications = std::make_shared<RecordingDelegate>();
  auto application = UIApplication::shared();
  application->launch(app, {});
  env->mainRunLoop().runUntilIdle();
  // A reference, so that clearing it between steps empties the recorder itself.
  auto& calls = app->notifications->calls;
  EXPECT_EQ(calls, std::vector<std::string>{"didReceive T1 cluster-a"});

  calls.clear();
  standIn->deliverRemote(payload("T2"));  // in front: the banner is shown and tapped
  standIn->deliverRemote(payload("T3"), /*tapped=*/false);
  env->mainRunLoop().runUntilIdle();
  // T2's tap again waits for the answer to its banner, and so lands after T3's willPresent.
  EXPECT_EQ(calls, (std::vector<std::string>{"willPresent T2", "willPresent T3", "didReceive T2 cluster-a"}));

  calls.clear();
  application->enterBackground();
  standIn->deliverRemote(payload("T4"), /*tapped=*/false);
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(standIn->records().back().call, "banner");
  standIn->deliverRemote(payload("T5"));
  // Checked before the loop runs: the tap makes the application active within deliverRemote,
  // whereas didReceive arrives only with the next loop run.
  EXPECT_EQ(application->applicationState(), UIApplication::State::active) << "the tap brought it to the front";
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"didReceive T5 cluster-a"});

  calls.clear();
  application->enterBackground();
  standIn->setAuthorizationStatus(UNAuthorizationStatus::denied);
  standIn->deliverRemote(payload("T6"));
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(application->applicationState(), UIApplication::State::background) << "nothing shown to tap";
}

}  // namespace
