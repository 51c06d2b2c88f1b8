// The main road from the device's side: a relying party's request pushed to an activated
// device in front, approved on the approval screen with the verification code and the PIN, then
// one tapped from the background, approved by biometrics.

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "service/DeviceCrypto.h"
#include "tests/KORVANE_PELLIX/session/ForegroundTestSupport.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

TEST(MainRoadTest, APushedRequestIsApprovedWithItsCodeAndThePin) {
  AppHarness harness;
  ActivatedDeviceSeed seed;
  launch();
  ASSERT_TRUE(harness.seedActivatedDevice(seed));
  // Another request waits already; the home screen counts it.
  auto& service = harness.service();
  standin::RequestSpec waiting;
  waiting.push = false;
  const auto waitingID = service.createRequest(seed.username, waiting);
  harness.restartProcess();
  launch();
  UITestDriver driver;  // on the application's key window
  ASSERT_TRUE(waitFor(harness, [&] { return pendingRequestCount().load() == 1; }));
  // Home opens the waiting request; the owner leaves it for later.
  std::shared_ptr<TransactionView> first;
  ASSERT_TRUE(waitFor(harness, [&] {
    first = std::dynamic_pointer_cast<TransactionView>(top());
    return first && first->timer.isValid();
  })) << driver.dumpControllers();
  driver.advance(1.0);
  const size_t messageLists = callsTo(harness, "/messages/list");
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_approveLater")));
  driver.runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<HomeController>(top()));
  // Home lists again, and counts the one left for later; its messages follow the list.
  ASSERT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") > messageLists; }));
  EXPECT_EQ(pendingRequestCount().load(), 1);
  // The owner asks to pick the code, as the settings screen lets them.
  UserDefaults::standard().set(true, "switch_req_matched_verification_code");

  std::vector<standin::Bytes> digests{standin::Bytes(32, 0xA5), standin::Bytes(32, 0x5A)};
  JSON hashes = JSON::array();
  for (auto& digest : digests) hashes.push_back(standin::base64(digest));
  harness.pushes().setDelivery(PushBridge::Delivery::inFront);
  standin::RequestSpec spec;
  spec.details = {{"vcEnabled", true}, {"documentDigests", {{"hashes", hashes}}}, {"confirmationPolicy", "PIN"}};
  const auto id = service.createRequest(seed.username, spec);

  std::shared_ptr<TransactionView> approval;
  ASSERT_TRUE(waitFor(harness, [&] {
    approval = std::dynamic_pointer_cast<TransactionView>(top());
    return approval && approval->timer.isValid();
  })) << driver.dumpControllers();
  EXPECT_EQ(approval->transactionID, id);
  driver.advance(1.0);

  // Three codes; the relying party's is among them; nothing goes before the owner picks.
  const std::string code = standin::verificationCode(digests);
  std::string right;
  for (auto [button, name] : {std::pair{approval->btn_vc1, "btn_vc1"}, std::pair{approval->btn_vc2, "btn_vc2"},
                              std::pair{approval->btn_vc3, "btn_vc3"}})
    if (button.lock()->label->text() == code) right = name;
  ASSERT_FALSE(right.empty());
  EXPECT_FALSE(approval->btn_confirmPin.lock()->isEnabled());

  ASSERT_TRUE(driver.tap(driver.findIdentifier(right)));
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_confirmPin")));
  driver.runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<SecurityNoneAPI>(top()));
  for (char digit : seed.pin) ASSERT_TRUE(driver.tap(driver.findIdentifier(std::string("btn_") + digit)));
  ASSERT_TRUE(waitFor(harness, [&] {
    auto result = approval->lbl_result.lock();
    return result && !result->isHidden() && result->text() == localizedText("prompt.requestinfo.confirmed");
  }));
  EXPECT_EQ(service.pendingRequest(id)->state, "CONFIRMED");
  EXPECT_EQ(service.last("/requests/confirm")->verdict, "ok") << "signature and one-time code checked";
  EXPECT_EQ(pendingRequestCount().load(), 0);

  // Two seconds later the screen has gone and home has read its list again.
  const size_t lists = callsTo(harness, "/requests/list");
  driver.advance(2.0);
  EXPECT_TRUE(std::dynamic_pointer_cast<HomeController>(top()));
  EXPECT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/requests/list") > lists; }));
  EXPECT_TRUE(waitFor(harness, [&] { return pendingRequestCount().load() == 1; })) << "the one still waiting";

  // Home opens the one still waiting again; the owner leaves it for later once more.
  ASSERT_TRUE(waitFor(harness, [&] {
    first = std::dynamic_pointer_cast<TransactionView>(top());
    return first && first->transactionID == waitingID && first->timer.isValid();
  })) << driver.dumpControllers();
  driver.advance(1.0);
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_approveLater")));
  driver.runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<HomeController>(top()));

  // A biometric request tapped on the lock screen opens over the bearer check; a match confirms it.
  harness.pushes().setDelivery(PushBridge::Delivery::tappedFromBackground);
  driver.enterBackground();
  standin::RequestSpec biometric;
  biometric.details = {{"confirmationPolicy", "BIOMETRIC"}};
  const auto second = service.createRequest(seed.username, biometric);
  ASSERT_TRUE(waitFor(harness, [&] {
    approval = std::dynamic_pointer_cast<TransactionView>(top());
    return approval && approval->transactionID == second && approval->timer.isValid();
  })) << driver.dumpControllers();
  ASSERT_TRUE(std::dynamic_pointer_cast<CheckBearer>(approval->presentingViewController()));
  driver.advance(1.0);
  LocalAuthenticationStandIn::shared()->enqueue({});
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_biometric")));
  ASSERT_TRUE(waitFor(harness, [&] {
    auto result = approval->lbl_result.lock();
    return result && !result->isHidden() && result->text() == localizedText("prompt.requestinfo.confirmed");
  })) << driver.dumpControllers();
  EXPECT_EQ(service.pendingRequest(second)->state, "CONFIRMED");
  EXPECT_EQ(service.last("/requests/confirm")->verdict, "ok") << "the code the first confirmation returned";

  // Two seconds later the check lists again and opens the one still waiting from home.
  driver.advance(2.0);
  std::shared_ptr<TransactionView> next;
  ASSERT_TRUE(waitFor(harness, [&] {
    next = std::dynamic_pointer_cast<TransactionView>(top());
    return next && next != approval && next->timer.isValid();
  })) << driver.dumpControllers();
  EXPECT_EQ(next->transactionID, waitingID);
  EXPECT_TRUE(std::dynamic_pointer_cast<HomeController>(next->presentingViewController()));
  EXPECT_EQ(pendingRequestCount().load(), 1);
}

// A request opened from a push tapped in the background stands over the bearer check: a
// confirmation hands the check back its list, every other ending closes the check as well.
class OverBearerCheckTest : public ForegroundTest {};

TEST_F(OverBearerCheckTest, EachEndingOfTheRequestEndsOrResumesTheCheckBelow) {
  auto tapOn = [&](const char* identifier) {
    return [this, identifier] { ASSERT_TRUE(driver().tap(driver().findIdentifier(identifier))); };
  };
  struct Case {
    const char* name;
    double lifetime;
    std::function<void()> act;
    const char* state;
    bool listsAgain;
  };
  const Case cases[] = {
      {"refused", 300, tapOn("btn_cancel"), "CANCELLED", false},
      {"timed out", 4, [] {}, "EXPIRED", false},
      {"left for later", 300, tapOn("btn_approveLater"), "PENDING", false},
      {"confirmed", 300, tapOn("btn_confirm"), "CONFIRMED", true},
  };
  harness.pushes().setDelivery(PushBridge::Delivery::tappedFromBackground);
  std::string leftForLater;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver().enterBackground();
    standin::RequestSpec spec;
    spec.lifetime = c.lifetime;
    spec.details = {{"confirmationPolicy", "TAP"}};
    const auto id = harness.service().createRequest(seed.username, spec);
    if (std::string(c.state) == "PENDING") leftForLater = id;
    std::shared_ptr<TransactionView> approval;
    ASSERT_TRUE(waitFor([&] {
      approval = std::dynamic_pointer_cast<TransactionView>(top());
      return approval && approval->transactionID == id && approval->timer.isValid();
    })) << driver().dumpControllers();
    ASSERT_TRUE(std::dynamic_pointer_cast<CheckBearer>(approval->presentingViewController()));
    harness.advance(1.0);
    const size_t lists = calls("/requests/list");
    c.act();
    auto ended = [&] {
      auto result = approval->lbl_result.lock();
      return !approval->presentingViewController() || (result && !result->isHidden());
    };
    const bool timesOut = c.lifetime < 10;
    for (int tick = 0; timesOut && tick < 6 && !ended(); ++tick) harness.advance(1.0);
    ASSERT_TRUE(waitFor(ended)) << driver().dumpControllers();
    harness.advance(2.0);  // the outcome's two seconds
    EXPECT_EQ(harness.service().pendingRequest(id)->state, c.state);
    EXPECT_FALSE(approval->presentingViewController()) << driver().dumpControllers();
    if (c.listsAgain) {
      std::shared_ptr<TransactionView> next;
      ASSERT_TRUE(waitFor([&] {
        next = std::dynamic_pointer_cast<TransactionView>(top());
        return next && next->transactionID == leftForLater;
      })) << driver().dumpControllers();
      EXPECT_EQ(next->presentingViewController(), home) << "the one left for later, opened from below the check";
      EXPECT_GT(calls("/requests/list"), lists);
    } else {
      ASSERT_TRUE(waitFor([&] { return !anyCheck(); })) << driver().dumpControllers();
      EXPECT_EQ(top(), home);
      EXPECT_EQ(calls("/requests/list"), lists);
    }
  }
}

// A request that reaches the phone as the owner comes back to it, by a tapped push or from the
// icon, while the bearer check is at work: a push met in front as well (the push service sends
// it again, or the demo's channel brings it) opens the request over the check before the check
// has its list. The request must stay up and be approvable, and home must take touches after it.
class BackgroundPushTest : public ForegroundTest {
 protected:
  void approveOn(TransactionView& approval, const std::string& policy) {
    if (policy == "BIOMETRIC") {
      LocalAuthenticationStandIn::shared()->enqueue({});
      ASSERT_TRUE(driver().tap(driver().findIdentifier("btn_biometric"))) << driver().dumpControllers();
      return;
    }
    ASSERT_TRUE(driver().tap(driver().findIdentifier("btn_confirmPin"))) << driver().dumpControllers();
    driver().runUntilIdle();
    ASSERT_TRUE(std::dynamic_pointer_cast<SecurityNoneAPI>(top())) << driver().dumpControllers();
    for (char digit : seed.pin) ASSERT_TRUE(driver().tap(driver().findIdentifier(std::string("btn_") + digit)));
    (void)approval;
  }
};

TEST_F(BackgroundPushTest, BothWaysBackEndOnTheRequestAndThenOnAHomeThatTakesTouches) {
  auto notifications = UserNotificationsStandIn::shared();
  for (const std::string road : {"tap", "icon"})
    for (const std::string policy : {"PIN", "BIOMETRIC"}) {
      SCOPED_TRACE(road + " " + policy);
      driver().enterBackground();
      standin::RequestSpec spec;
      spec.push = false;
      spec.details = {{"confirmationPolicy", policy}, {"messageCaption", "Sign the lease"}};
      const auto id = harness.service().createRequest(seed.username, spec);
      const JSON payload{{"transactionID", id}};
      if (road == "tap")
        notifications->deliverRemote(payload, /*tapped=*/true);
      else
        driver().enterForeground();
      // Met in front too, before the main loop has run the check.
      notifications->deliverRemote(payload, /*tapped=*/false);

      std::shared_ptr<TransactionView> approval;
      ASSERT_TRUE(waitFor([&] {
        approval = std::dynamic_pointer_cast<TransactionView>(top());
        return approval && approval->transactionID == id && approval->timer.isValid();
      })) << driver().dumpControllers();
      harness.advance(1.0);
      ASSERT_EQ(top(), approval) << driver().dumpControllers();

      approveOn(*approval, policy);
      ASSERT_TRUE(waitFor([&] {
        auto result = approval->lbl_result.lock();
        return result && !result->isHidden() && result->text() == localizedText("prompt.requestinfo.confirmed");
      })) << driver().dumpControllers();
      EXPECT_EQ(harness.service().pendingRequest(id)->state, "CONFIRMED");
      harness.advance(2.0);  // the outcome's two seconds
      ASSERT_TRUE(waitFor([&] { return !anyCheck() && top() == home; })) << driver().dumpControllers();
      EXPECT_TRUE(driver().tap(driver().findIdentifier("btn_setting"))) << "home takes touches";
      driver().runUntilIdle();
      ASSERT_NE(top(), home) << "the settings opened";
      top()->dismiss(/*animated=*/false);
      driver().runUntilIdle();
      ASSERT_EQ(top(), home);
    }
}

}  // namespace
