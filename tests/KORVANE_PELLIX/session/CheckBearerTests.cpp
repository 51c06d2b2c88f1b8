#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "tests/KORVANE_PELLIX/session/ForegroundTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::RequestSpec;

/// A settings screen that counts the bearer check's call as it closes over it.
class CountingSettings : public SettingsViewController {
 public:
  using SettingsViewController::SettingsViewController;
  // Replaces the inherited reaction with a count, so a test can tell one call from none or from
  // two.
  void reloadIfBiometricsUnavailable() override { ++reloads; }
  int reloads = 0;
};

class CheckBearerTest : public ForegroundTest {
 protected:
  // With the default count of 1 the fault is spent on a single call. The tests that expect a
  // second list call rely on this: the first is refused, the repeated one gets the service's
  // ordinary answer.
  void fault(const std::string& path, FaultAction action, int count = 1) {
    harness.service().addFault(FaultRule{path, std::nullopt, {}, count, std::move(action), ""});
  }
  // Creates a request without a push, so that the check can learn of it only by fetching the list.
  // Returns the identifier the service gave it.
  std::string waitingRequest(JSON details = JSON::object()) {
    RequestSpec spec;
    spec.push = false;
    spec.details = std::move(details);
    return harness.service().createRequest(seed.username, spec);
  }
  // The outcome of the wait is dropped on purpose: after a time-out the cast yields null, so
  // callers must assert the result before they use it.
  std::shared_ptr<TransactionView> approvalOnTop() {
    waitFor([&] { return std::dynamic_pointer_cast<TransactionView>(top()) != nullptr; });
    return std::dynamic_pointer_cast<TransactionView>(top());
  }
  /// The owner can use the screen below again: it is on top and a tap there reaches it.
  void expectHomeInUse() {
    EXPECT_FALSE(anyCheck()) << driver().dumpControllers();
    EXPECT_EQ(top(), home) << driver().dumpControllers();
    EXPECT_TRUE(driver().tap(home->view()));
  }
};

// The first row is the control in which the check runs; the other rows break one condition at a
// time. Each row is undone before the next, otherwise an earlier obstacle would explain a later
// result.
TEST_F(CheckBearerTest, ComingBackChecksOnlyWhenEverythingAllowsIt) {
  auto session = SecurityToken::shared();
  auto& defaults = UserDefaults::standard();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
    bool checks;
  };
  const Case cases[] = {
      {"everything allows it", [] {}, [] {}, true},
      {"launch not finished", [] { SceneStatus::shared().didFinishLauch = false; },
       [] { SceneStatus::shared().didFinishLauch = true; }, false},
      {"opened by its link", [&] { scene->isOpenFromURLScheme = true; }, [&] { scene->isOpenFromURLScheme = false; },
       false},
      {"not activated", [&] { defaults.set(false, "deviceActivated"); }, [&] { defaults.set(true, "deviceActivated"); },
       false},
      {"logged out", [&] { defaults.set(true, "logOut"); }, [&] { defaults.removeObject("logOut"); }, false},
      {"a request showing", [&] { session->isShowingTransaction = true; },
       [&] { session->isShowingTransaction = false; }, false},
      {"a security screen showing", [&] { session->isSecurityWillShow = true; },
       [&] { session->isSecurityWillShow = false; }, false},
      {"no access token", [&] { session->accessToken.clear(); }, [] {}, false},
  };
  // Copied before the loop because the last row clears the token and its own undo is empty. The
  // loop puts this copy back after each row.
  const std::string token = session->accessToken;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const size_t listsBefore = calls("/requests/list");
    comeBack();
    // Either sign is enough. comeBack() runs until the driver is idle, by which time a quick check
    // may have opened and closed again, leaving just its list call as a trace.
    EXPECT_EQ(anyCheck() != nullptr || calls("/requests/list") > listsBefore, c.checks) << driver().dumpControllers();
    ASSERT_TRUE(waitFor([&] { return !anyCheck(); }));
    c.undo();
    session->accessToken = token;
  }

  // A lock screen on top keeps the check away while it shows.
  presentSecurityScreen(*home, SecurityScreenType::PinSercurity, "orders_list", Completion<bool>());
  driver().runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<PinSercurity>(top()));
  comeBack();
  EXPECT_FALSE(anyCheck());
}

// The identifier comes with the push, so no list is fetched. Unlike a request opened from the
// list, this one is presented by the check itself, which stays underneath.
TEST_F(CheckBearerTest, APushTappedInTheBackgroundOpensItsRequestWithoutAList) {
  const size_t listsBefore = calls("/requests/list");
  harness.pushes().setDelivery(PushBridge::Delivery::tappedFromBackground);
  // The background comes before the request, since creating the request is what sends the push and
  // the tap has to find the application in the background.
  driver().enterBackground();
  const std::string id = harness.service().createRequest(seed.username);
  auto approval = approvalOnTop();
  ASSERT_TRUE(approval) << driver().dumpControllers();
  EXPECT_EQ(approval->transactionID, id);
  EXPECT_TRUE(approval->clusterName.empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<CheckBearer>(approval->presentingViewController())) << "the check stays below";
  EXPECT_EQ(calls("/requests/list"), listsBefore);
}

TEST_F(CheckBearerTest, ATappedPushWhoseRequestIsNoLongerPendingLeavesHomeInUse) {
  harness.pushes().setTapped(false);
  driver().enterBackground();
  const std::string id = harness.service().createRequest(seed.username);
  ASSERT_TRUE(waitFor([&] { return harness.pushes().delivered().size() == 1; }));
  ASSERT_EQ(top(), home) << "only its banner shows";
  // Settled elsewhere before the owner taps its banner.
  ASSERT_TRUE(harness.service().settleRequest(id, "CANCELLED"));
  // Delivers the same notification a second time, now as tapped. The request was cancelled in
  // between, so the tap leads to a toast on the home screen and not to an approval.
  UserNotificationsStandIn::shared()->deliverRemote(harness.pushes().delivered().back(), /*tapped=*/true);
  ASSERT_TRUE(waitFor([&] { return toastOn(home).has_value(); })) << driver().dumpControllers();
  expectHomeInUse();
}

TEST_F(CheckBearerTest, TheListOpensItsFirstRequestOrClosesTheCheck) {
  // Empty: the count goes to 0 and the settings screen below hears of it.
  auto settings = UIViewController::make<CountingSettings>();
  presentOverFullScreen(*home, settings);
  driver().runUntilIdle();
  // A start value other than 0 shows that the empty list really wrote the count.
  pendingRequestCount() = 7;
  ASSERT_TRUE(comeBackAndSettle());
  EXPECT_EQ(pendingRequestCount().load(), 0);
  EXPECT_EQ(top(), settings);
  EXPECT_EQ(settings->reloads, 1);
  EXPECT_GE(logLinesWith("Finish check with error status:"), 1u);
  settings->dismiss(false);
  driver().runUntilIdle();

  // A reply without "error" counts as 0.
  fault("/requests/list", FaultAction::removeField("error"));
  ASSERT_TRUE(comeBackAndSettle());
  EXPECT_EQ(top(), home);

  // Entries without an identifier (none, or an empty array) open nothing.
  waitingRequest({{"transactionID", nullptr}});
  waitingRequest({{"transactionID", JSON::array()}});
  ASSERT_TRUE(comeBackAndSettle());
  // The count follows the number of entries, usable or not: two entries without an identifier
  // still make 2, while the log line about an empty first transaction comes once for the whole
  // list.
  EXPECT_EQ(pendingRequestCount().load(), 2);
  EXPECT_EQ(logLinesWith("First transaction is empty"), 1u);
  EXPECT_EQ(top(), home);

  // The first identifier opens, from the screen that presented the check.
  const std::string first = waitingRequest();
  waitingRequest();
  comeBack();
  auto approval = approvalOnTop();
  ASSERT_TRUE(approval) << driver().dumpControllers();
  EXPECT_EQ(approval->transactionID, first);
  // The check is gone before the approval opens, so home is the presenter. The two entries without
  // an identifier are still pending, which makes the count below 2 + 2 = 4.
  EXPECT_EQ(approval->presentingViewController(), home);
  EXPECT_EQ(pendingRequestCount().load(), 4);
}

// A code that does not ask for a renewal, and a service that never answers, both close the check
// and leave their message on the screen below.
TEST_F(CheckBearerTest, OtherCodesAndASilentServiceEndTheCheckWithAToastBelow) {
  fault("/requests/list", FaultAction::reply(3211, "The device is no longer active"));
  ASSERT_TRUE(comeBackAndSettle());
  EXPECT_EQ(top(), home) << "no start screen from here";
  EXPECT_EQ(toastOn(home), "The device is no longer active");
  harness.advance(4);

  fault("/requests/list", FaultAction::hold());
  comeBack();
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() > 0; }));
  // The clock moves in two steps to bracket the time-out: after 10 seconds the check must still
  // wait, after 30 in all it must end with the connection failure.
  harness.advance(10);
  EXPECT_TRUE(anyCheck()) << "the request's own time-out is longer";
  harness.advance(20);
  ASSERT_TRUE(waitFor([&] { return !anyCheck(); }));
  EXPECT_EQ(toastOn(home), localizedText("result.server.connect.failure"));
  harness.service().releaseHeld();
}

// This flag does not stop the check from appearing, as the conditions of the first test do. The
// check is presented but fetches nothing, so it stays on screen.
TEST_F(CheckBearerTest, ARunningBiometricPromptHoldsTheCheckBack) {
  const size_t listsBefore = calls("/requests/list");
  SecurityToken::shared()->isProcessingBiometrics = true;
  comeBack();
  EXPECT_EQ(logLinesWith("Biometrics is processing"), 1u);
  EXPECT_TRUE(anyCheck());
  EXPECT_EQ(calls("/requests/list"), listsBefore);
}

// The codes 3208, 3000 and 3209 all lead to a renewal, and the stored lock type decides how it is
// done. In the three parts the list is called twice: once refused, once after the renewal.
TEST_F(CheckBearerTest, ARefusedTokenIsRenewedByTheLockTypeAndTheCheckGoesOn) {
  // No lock: renewed once, then the list again.
  const size_t renewalsBefore = calls("/login");
  size_t listsBefore = calls("/requests/list");
  fault("/requests/list", FaultAction::reply(3208, "Session expired"));
  ASSERT_TRUE(comeBackAndSettle());
  EXPECT_EQ(calls("/login"), renewalsBefore + 1);
  EXPECT_EQ(calls("/requests/list"), listsBefore + 2);
  EXPECT_EQ(top(), home);

  // PIN: the lock over the check; the right PIN starts the check again.
  setLockType("PIN");
  listsBefore = calls("/requests/list");
  fault("/requests/list", FaultAction::reply(3000, "Unauthorized"));
  comeBack();
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<PinSercurity>(top()) != nullptr; }));
  EXPECT_TRUE(std::dynamic_pointer_cast<CheckBearer>(top()->presentingViewController()));
  // The keys are found by identifier, the prefix plus the digit, so a 1 in the PIN taps btn_1.
  for (char key : seed.pin) ASSERT_TRUE(driver().tap(driver().findIdentifier(std::string("btn_") + key)));
  ASSERT_TRUE(waitFor([&] { return !anyCheck() && calls("/requests/list") == listsBefore + 2; }));
  expectHomeInUse();

  // Biometrics: a match fetches the list once, as the prompt no longer runs.
  setLockType("TOUCHID");
  listsBefore = calls("/requests/list");
  // The prompt's result is queued before the return, because the refused list raises the prompt
  // without another step from the test.
  biometrics()->enqueue({});
  fault("/requests/list", FaultAction::reply(3209, "Session expired"));
  comeBack();
  ASSERT_TRUE(waitFor([&] { return !anyCheck() && calls("/requests/list") == listsBefore + 2; }));
  EXPECT_FALSE(SecurityToken::shared()->isProcessingBiometrics);
  // No such line may appear: it would mean that the check resumed while the biometric flag was
  // still set, and then it would have waited instead of fetching.
  EXPECT_EQ(logLinesWith("Biometrics is processing"), 0u);
  expectHomeInUse();
}

// All rows get the same refusal of the list. They differ in why no renewal follows, and in each of
// them the check must go away by itself and leave home usable.
TEST_F(CheckBearerTest, WhereNothingWillResumeTheCheckItClosesItself) {
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"no lock", [&] { setLockType("NONE"); }},
      {"a renewal answered 9999",
       [&] {
         setLockType("NOLOCK");
         fault("/login", FaultAction::reply(9999, "Unknown"));
       }},
      {"the PIN lock offline", [&] { setLockType("PIN"); }},
      {"a cancelled biometric prompt",
       [&] {
         setLockType("TOUCHID");
         biometrics()->enqueue({LAError::userCancel});
       }},
  };
  for (const auto& [name, arrange] : ends) {
    SCOPED_TRACE(name);
    arrange();
    const bool pinOffline = std::string(name) == "the PIN lock offline";
    fault("/requests/list", FaultAction::reply(3208, "Session expired"));
    comeBack();
    if (pinOffline) {
      ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<PinSercurity>(top()) != nullptr; }));
      // The network goes only once the PIN screen is up. Any earlier, and the list call could not
      // have received the 3208 that brings the lock.
      driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
      for (char key : seed.pin) ASSERT_TRUE(driver().tap(driver().findIdentifier(std::string("btn_") + key)));
    }
    ASSERT_TRUE(waitFor([&] { return !anyCheck(); })) << driver().dumpControllers();
    expectHomeInUse();
    // Runs after every row, though one alone takes the network away, so that the next row can
    // reach the service again.
    driver().changeDevice([](DeviceFacts& device) { device.networkReachable = true; });
  }
}

}  // namespace
