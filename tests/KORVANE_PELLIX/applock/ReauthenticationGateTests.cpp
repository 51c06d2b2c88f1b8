#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"

#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/localauthentication/LAContext.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

/// A screen whose operation is the order list: its reply handler sends every session refusal
/// through the order list's gate, with the request itself as the retry.
class OrdersScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;

  // One entry per reply in order of arrival, with -1 for an outcome without an error code, so
  // tests can wait on the size and compare the sequence.
  std::vector<int64_t> replies;

  // The access token is read from the shared SecurityToken at each call, so a retry after a
  // renewal goes out with the new token and not the refused one.
  void sendOrders() {
    callService("/orders/list", serviceBody(), ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
                ServiceTrust::pinned(),
                Completion<ServiceOutcome>("orders list", onMain(weakSelf(this), &OrdersScreen::onReply)));
  }

 private:
  void onReply(ServiceOutcome outcome) {
    const int64_t code = outcome.error.value_or(-1);
    replies.push_back(code);
    // 3000 and 3208 to 3210 are handled as session refusals. Any other code, such as the 0 of a
    // successful retry, is only recorded, which ends the chain.
    if (code == 3000 || (code >= 3208 && code <= 3210))
      reauthOrdersList(*this, Completion<>("orders retry", [weak = weakSelf(this)] {
        // The retry holds the screen weakly: a renewal under way does not keep it alive, and a
        // retry that comes after it has gone does nothing.
        if (auto screen = weak.lock()) screen->sendOrders();
      }));
  }
};

// `orders` and the inherited `screen` point to the same controller, the first to reach its
// replies, the second to see what is presented over it.
class ReauthenticationTest : public SessionTest {
 protected:
  void SetUp() override {
    // Kept so that a test can show the access token differs after a renewal.
    issued = harness.seedActivatedDevice(seed);
    ASSERT_TRUE(issued);
    orders = UIViewController::make<OrdersScreen>();
    screen = orders;
    harness.show(screen);
  }

  // No value removes the key instead of storing an empty text, so the gate also meets a setting
  // that was never made.
  void setLockType(std::optional<std::string> raw) {
    if (raw)
      UserDefaults::standard().set(*raw, checkLockedKey);
    else
      UserDefaults::standard().removeObject(checkLockedKey);
  }

  /// The first order list as a screen sends it, and everything it leads to.
  void sendOrdersAndSettle(size_t expectedReplies) {
    // The expected count covers the screen's whole life, not this call: a second use after two
    // replies that should bring two more passes 4.
    orders->sendOrders();
    ASSERT_TRUE(harness.runUntil([&] { return orders->replies.size() >= expectedReplies; }));
    harness.driver().runUntilIdle();
  }

  // Null while another controller is on top, so a test can poll it until the login appears.
  std::shared_ptr<userLoginViewController> loginOnTop() {
    return std::dynamic_pointer_cast<userLoginViewController>(harness.driver().topViewController());
  }

  // Counts requests sent, whatever the answer: a refused renewal is still 1, and one given up
  // before sending is 0.
  size_t renewals() { return harness.service().requests("/login").size(); }

  std::shared_ptr<OrdersScreen> orders;
};

TEST_F(ReauthenticationTest, WithoutAKnownLockTypeTheOperationIsDropped) {
  // "pin" and "PIN " miss the known "PIN" only by case and by a trailing space, so the comparison
  // has to be exact.
  const std::optional<std::string> types[] = {std::nullopt, "NONE", "pin", "PIN ", "nolock"};
  for (const auto& type : types) {
    SCOPED_TRACE(type.value_or("absent"));
    setLockType(type);
    auto calls = std::make_shared<Calls<>>();
    reauthOrdersList(*screen, recorder(calls, "retry"));
    harness.driver().runUntilIdle();
    // A count of 0 alone would not tell a deliberate drop from a callback that was forgotten, so
    // the completion must also be settled.
    EXPECT_EQ(calls->count(), 0u);
    EXPECT_TRUE(calls->settled()) << "let go on purpose";
    EXPECT_EQ(screen->presentedViewController(), nullptr);
  }
  EXPECT_TRUE(harness.service().requests().empty());
}

TEST_F(ReauthenticationTest, NoLockRenewsOnceAndTheRetrySignsWithTheNewToken) {
  // Only the session token ends here. The refresh token stays good, which is what lets the gate
  // renew without asking the owner.
  ASSERT_EQ(harness.service().expireTokens(seed.deviceUUID, "session"), 1u);
  harness.setExpectedAuthFailures(1);
  sendOrdersAndSettle(2);

  EXPECT_EQ(orders->replies, (std::vector<int64_t>{3208, 0})) << "the stand-in takes only the renewed token";
  EXPECT_EQ(renewals(), 1u);
  EXPECT_EQ(harness.service().last("/login")->parsedBody["lang"], "EN");
  EXPECT_EQ(harness.service().requests("/orders/list").size(), 2u);
  EXPECT_NE(SecurityToken::shared()->accessToken, issued->accessToken);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

struct LoginCase {
  const char* name;
  // Runs after the session token has expired and before the order list is sent.
  std::function<void(AppHarness&, const ActivatedDeviceSeed&)> arrange;
  size_t renewals;
  bool sessionToast;
  size_t refusedTokens;  // the stand-in's refusals by token state
};

class ReauthenticationLoginTest : public ReauthenticationTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ReauthenticationLoginTest, NoLockWithoutAUsableRefreshTokenOpensTheLoginWithTheKey) {
  const LoginCase& c = GetParam();
  ASSERT_EQ(harness.service().expireTokens(seed.deviceUUID, "session"), 1u);
  c.arrange(harness, seed);
  harness.setExpectedAuthFailures(c.refusedTokens);
  sendOrdersAndSettle(1);
  // One reply satisfies the helper while a renewal may still be under way, so the login is waited
  // for separately.
  ASSERT_TRUE(harness.runUntil([&] { return loginOnTop() != nullptr; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(renewals(), c.renewals);
  EXPECT_EQ(harness.service().requests("/orders/list").size(), 1u) << "no retry";
  auto login = loginOnTop();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->loginFrom, "orders_list");
  EXPECT_EQ(login->presentingViewController(), screen);
  EXPECT_EQ(toastText(login), c.sessionToast ? std::optional(localizedText("result.session.timedout")) : std::nullopt);
}

// In the first case the clock passes the refresh token's lifetime by 1, so the login opens without
// any /login request. It is also the one case with the timed-out toast.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReauthenticationLoginTest,
    ::testing::Values(
        LoginCase{
            "ExpiredOnTheClock",
            [](AppHarness& h, const ActivatedDeviceSeed&) { h.advance(h.service().config().refreshTokenLifetime + 1); },
            0, true, 1},
        LoginCase{"RenewalRefused",
                  [](AppHarness& h, const ActivatedDeviceSeed&) {
                    // The refusal comes from a fault while the refresh token itself is still good,
                    // so the order list's refusal is the single one due to token state.
                    h.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reply(3209, "No"), ""});
                  },
                  1, false, 1},
        LoginCase{"RefreshTokenEndedAtTheService",
                  [](AppHarness& h, const ActivatedDeviceSeed& seed) {
                    // Two tokens are refused by state here: the expired session token on the order
                    // list, then the ended refresh token on the renewal.
                    h.service().expireTokens(seed.deviceUUID, "refresh");
                  },
                  1, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReauthenticationTest, ALockScreenComesOverTheScreenAfterItsQueuedWork) {
  struct Case {
    const char* type;
    std::function<std::string(const std::shared_ptr<UIViewController>&)> keyOfLock;  // nothing: another screen
  };
  // The typed null pointer only lets the compiler deduce Lock and is never read. The returned
  // function gives the lock's key, or a marker text when the controller shown is of another class.
  auto keyOf = []<class Lock>(Lock*) {
    return [](const std::shared_ptr<UIViewController>& shown) {
      auto lock = std::dynamic_pointer_cast<Lock>(shown);
      return lock ? lock->typeSercurity : std::string("<not the lock screen>");
    };
  };
  const Case cases[] = {{"PIN", keyOf(static_cast<PinSercurity*>(nullptr))},
                        {"TOUCHID", keyOf(static_cast<TouchSercurity*>(nullptr))},
                        {"IDENTITY", keyOf(static_cast<IdentityToken*>(nullptr))}};
  // Expiring once is enough: no case renews the token, so each of the three sends is refused, one
  // expected failure per case.
  harness.service().expireTokens(seed.deviceUUID, "session");
  harness.setExpectedAuthFailures(std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    setLockType(c.type);
    // The biometric lock prompts at once: the owner turns to the fallback, which keeps it up.
    LocalAuthenticationStandIn::shared()->enqueue({LAError::userFallback});
    // Cleared so that the wait below ends on this case's reply and not on one left by the case
    // before.
    orders->replies.clear();
    orders->sendOrders();
    ASSERT_TRUE(harness.runUntil([&] { return !orders->replies.empty(); }));
    // The reply handler ran and called the gate; the lock screen waits for the next turn.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    harness.driver().runUntilIdle();
    auto lock = screen->presentedViewController();
    ASSERT_TRUE(lock);
    EXPECT_EQ(c.keyOfLock(lock), "orders_list");
    EXPECT_EQ(lock->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    // The next case checks that nothing is presented yet, so this lock has to be gone first.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
  EXPECT_EQ(renewals(), 0u);
  EXPECT_EQ(harness.service().requests("/orders/list").size(), std::size(cases)) << "only the lock screen resumes";
}

TEST_F(ReauthenticationTest, ARefusalRightAfterARenewalOpensTheLoginInsteadOfRenewingAgain) {
  // The refusal does not depend on the token, so renewing cannot cure it: 3000, one renewal, the
  // retry, 3000 again, then the login.
  harness.service().addFault(FaultRule{"/orders/list", std::nullopt, {}, 0, FaultAction::reply(3000, "Refused"), ""});
  sendOrdersAndSettle(2);
  EXPECT_EQ(orders->replies, (std::vector<int64_t>{3000, 3000}));
  EXPECT_EQ(renewals(), 1u);
  auto login = loginOnTop();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->loginFrom, "orders_list");
  EXPECT_NE(logFileContents().find("orders_list was refused again right after its renewal"), std::string::npos);

  // Once the window has passed, a refusal is a new expiry: the gate renews again.
  login->dismiss(/*animated=*/false);
  harness.advance(kRenewalRefusedAgainWindow);
  // The third refusal renews again. The fourth answers that retry and falls inside the new window,
  // so the total is 2 renewals and not 3.
  sendOrdersAndSettle(4);
  EXPECT_EQ(renewals(), 2u);
}

}  // namespace
