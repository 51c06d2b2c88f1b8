#include "KORVANE_PELLIX/session/LoginHelper.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

#include <cmath>

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::RawBody;

using LoginCalls = Calls<bool, std::string>;

class LoginHelperTest : public SessionTest {
 protected:
  // Waits until the call is over and not just until an answer comes, so a count of 0 in the
  // returned recorder means that the login ended silently.
  std::shared_ptr<LoginCalls> login(const std::string& password, bool forBiometricSetup = false) {
    auto calls = std::make_shared<LoginCalls>();
    helper()->login(screen, password, forBiometricSetup, recorder(calls, "login"));
    EXPECT_TRUE(settle(calls));
    return calls;
  }
  // The fault applies once, so a loop has to set it again before each login.
  void fault(const std::string& path, FaultAction action, std::optional<int> nthCall = std::nullopt) {
    harness.service().addFault(FaultRule{path, nthCall, {}, 1, std::move(action), ""});
  }
  // The key ends in the vendor identifier, so the expiry belongs to this installation. The value
  // is in milliseconds since 1970.
  int64_t storedExpiry() {
    return UserDefaults::standard().integer(std::string("refreshTokenExpiresTime") + AppHarness::vendorID);
  }
  // Cuts off the fraction instead of rounding, so 1000.1239 seconds become 1000123 milliseconds.
  // The exact comparisons with the stored expiry depend on it.
  static int64_t nowMilliseconds() { return static_cast<int64_t>(std::trunc(Date().timeIntervalSince1970() * 1000)); }
};

TEST_F(LoginHelperTest, APasswordLoginGoesOutAsTheServiceReadsItAndIsAppliedOnThePhone) {
  auto& defaults = UserDefaults::standard();
  // Starts from the opposite of what the login should leave: marked as logged out, without a name
  // and without a token. What is found afterwards must then come from this login.
  defaults.set(true, "logOut");
  defaults.removeObject("fullname");
  SecurityToken::shared()->accessToken.clear();

  auto calls = login(AppHarness::ownerPassword);
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_EQ(calls->first(), std::make_tuple(true, std::string("Successful")));
  // The password login answers on the main thread, so its caller may touch the screen directly.
  // The activation login and the revocation do not.
  EXPECT_TRUE(calls->firstOnMain());

  auto sent = harness.service().last("/login");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->verdict, "ok");
  auto header = std::find_if(sent->headers.begin(), sent->headers.end(),
                             [](auto& h) { return h.first == "X-Amz-Security-Token"; });
  ASSERT_NE(header, sent->headers.end());
  // The recorded header has its credentials blanked, so just the scheme can be compared here. That
  // they were accepted shows in the verdict above.
  EXPECT_EQ(header->second, "Basic <redacted>");
  const auto& body = sent->parsedBody;
  EXPECT_EQ(body["requestID"], requestIdentifier());
  EXPECT_FALSE(sent->requestIDLeadingBlank);
  // Sent as a text and not as a JSON Boolean.
  EXPECT_EQ(body["rememberMe"], "true");
  EXPECT_EQ(body["lang"], currentLanguageCode());
  EXPECT_EQ(body["clientUUID"], AppHarness::vendorID);
  EXPECT_EQ(body["clientInfo"], (standin::JSON{{"macAddr", "6F1C2B8E-3"}})) << "exactly the first 10 characters";
  EXPECT_TRUE(sent->warnings.empty());

  // The new session is the one the service issued, and the phone keeps what the login gave.
  const std::string accessToken = SecurityToken::shared()->accessToken;
  EXPECT_NE(accessToken, issued->accessToken);
  // Asking the service about the token proves more than a changed value: it was issued there, and
  // for a session. The refresh token gets the same test with its own scope.
  auto session = harness.service().lookupToken(accessToken);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->scope, "session");
  auto keystore = VexaKeystore::shared();
  auto refresh = harness.service().lookupToken(keystore->load("refreshToken").value_or(""));
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->scope, "refresh");
  EXPECT_EQ(defaults.typedString("fullname"), seed.fullName);
  EXPECT_EQ(keystore->load("owner_cccd_type"), seed.identificationType);
  EXPECT_EQ(keystore->load("owner_cccd"), seed.identification);
  EXPECT_FALSE(defaults.object("logOut"));
  EXPECT_FALSE(toastText()) << "a successful login shows nothing itself";
}

// The expiry is the time of the login plus the lifetime in seconds times 1000. A lifetime that is
// absent, a text or too large is replaced by the default, while a negative one is taken as it is.
TEST_F(LoginHelperTest, TheRefreshTokensExpiryFollowsItsLifetimeToTheMillisecond) {
  // In seconds, 100 short of 30 days (30 * 86400 = 2592000).
  const int64_t defaultLifetime = 2591900;
  struct Case {
    const char* name;
    std::optional<FaultAction> change;
    int64_t lifetime;  // seconds after now
  };
  const Case cases[] = {
      {"as the service gives it", std::nullopt, static_cast<int64_t>(harness.service().config().refreshTokenLifetime)},
      {"3600", FaultAction::setField("refreshExpiresIn", 3600), 3600},
      {"absent", FaultAction::removeField("refreshExpiresIn"), defaultLifetime},
      {"the text \"3600\"", FaultAction::setField("refreshExpiresIn", "3600"), defaultLifetime},
      {"beyond 64-bit milliseconds", FaultAction::setField("refreshExpiresIn", int64_t{9'000'000'000'000'000'000}),
       defaultLifetime},
      {"negative", FaultAction::setField("refreshExpiresIn", -60), -60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.change) fault("/login", *c.change);
    // Read before the login and compared exactly afterwards, which works because the harness's
    // clock stands still during the call. For 3600 the stored value is this time plus 3600000.
    const int64_t before = nowMilliseconds();
    ASSERT_EQ(login(AppHarness::ownerPassword)->count(), 1u);
    EXPECT_EQ(storedExpiry(), before + c.lifetime * 1000);
    // The negative lifetime gives an expiry 60 seconds in the past, so that token is invalid from
    // the start.
    EXPECT_EQ(helper()->isRefreshTokenValid(), c.lifetime > 0);
  }

  // An hour's token is good until the millisecond of its expiry, and not at that millisecond.
  fault("/login", FaultAction::setField("refreshExpiresIn", 3600));
  ASSERT_EQ(login(AppHarness::ownerPassword)->count(), 1u);
  // Stops 2 milliseconds before the hour is over. The next step lands exactly on the expiry, where
  // the token must already count as expired.
  harness.advance(3599.998);
  EXPECT_TRUE(helper()->isRefreshTokenValid());
  harness.advance(0.002);
  EXPECT_EQ(nowMilliseconds(), storedExpiry());
  EXPECT_FALSE(helper()->isRefreshTokenValid());
}

// Five wrong passwords lock the account, and the test walks through them in order: 4, 3, 2 and 1
// attempts left, then the lock. The order of the calls matters, as the service keeps the count
// between them.
TEST_F(LoginHelperTest, AWrongPasswordShowsTheAttemptsLeftAndAnswersOnce) {
  const std::string wrong = "not-the-password";
  ASSERT_EQ(login(wrong)->count(), 1u);  // 4 left
  ASSERT_EQ(login(wrong)->count(), 1u);  // 3 left
  auto calls = login(wrong);
  ASSERT_EQ(calls->count(), 1u);
  const std::string description = "The password is not correct";
  EXPECT_EQ(calls->first(), std::make_tuple(false, description));
  EXPECT_EQ(toastText(), remainingAttemptsText(description, 2));

  // Confirming the owner's deletion words it as the application does; the caller still gets the
  // service's text.
  calls = login(wrong, /*forBiometricSetup=*/true);
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_EQ(calls->first(), std::make_tuple(false, description));
  EXPECT_EQ(toastText(),
            remainingAttemptsText(localizedText("text.activated.setting.dialog.delete.owner.password.error"), 1));

  // The last try locks the account: another code, its text as a toast, and still one answer.
  calls = login(wrong);
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_FALSE(std::get<0>(calls->first()));
  // On the lock the toast is the service's text alone, with no number of attempts, and the caller
  // receives the same text.
  EXPECT_EQ(toastText(), std::get<1>(calls->first()));
  EXPECT_EQ(login(AppHarness::ownerPassword)->count(), 1u) << "locked: refused, but answered";
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken) << "nothing was taken from a refusal";
}

// A wrong password answers false, but a lost connection gives no answer. The helper therefore has
// to stop the spinner and show the failure itself, since the caller will not hear of it.
TEST_F(LoginHelperTest, ADroppedConnectionStopsTheSpinnerAndShowsTheFailureWithoutAnAnswer) {
  startSpinner();
  fault("/login", FaultAction::drop());
  auto calls = login(AppHarness::ownerPassword);
  EXPECT_EQ(calls->count(), 0u) << "abandoned: the harness fails a dropped one";
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken);
}

// A reply counts only if it is a JSON object with a numeric error and an errorDescription.
// Otherwise it is dropped without toast, answer or stored value.
TEST_F(LoginHelperTest, UnreadableRepliesHaveNoEffect) {
  const std::pair<const char*, FaultAction> cases[] = {
      {"no errorDescription", FaultAction::removeField("errorDescription")},
      {"no error", FaultAction::removeField("error")},
      {"error as a text", FaultAction::setField("error", "0")},
      {"error as a Boolean", FaultAction::setField("error", true)},
      {"not JSON", FaultAction::raw(RawBody::nonJSON)},
      {"empty", FaultAction::raw(RawBody::empty)},
      {"an array", FaultAction::raw(RawBody::array)},
  };
  // Both are noted beforehand because a reply applied in part would show here first: the removed
  // or altered fields leave the rest of the login data in place.
  const std::string refreshToken = VexaKeystore::shared()->load("refreshToken").value_or("");
  const int64_t expiry = storedExpiry();
  // Started once for the whole loop: not one of the replies may stop it, in contrast to a dropped
  // connection.
  startSpinner();
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    fault("/login", action);
    EXPECT_EQ(login(AppHarness::ownerPassword)->count(), 0u);
    EXPECT_FALSE(toastText());
    EXPECT_TRUE(spinnerShown()) << "left to the caller";
  }
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken);
  EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), refreshToken);
  EXPECT_EQ(storedExpiry(), expiry);
}

// The password login treats the token as optional: it still reports success, keeps the old token
// and clears the logged-out mark. The activation login gives no answer in the same situation.
TEST_F(LoginHelperTest, ALoginReplyWithoutATokenKeepsTheSessionButAppliesTheRest) {
  UserDefaults::standard().set(true, "logOut");
  fault("/login", FaultAction::removeField("accessToken"));
  auto calls = login(AppHarness::ownerPassword);
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_TRUE(std::get<0>(calls->first()));
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken);
  EXPECT_FALSE(UserDefaults::standard().object("logOut"));
}

// The activation is no longer valid: the start screen shows the service's text, the activation
// is cleared, nothing of the refused login is stored, and no answer comes.
TEST_F(LoginHelperTest, AnActivationNoLongerValidOpensTheStartScreenWithTheServicesText) {
  struct Case {
    const char* name;
    std::function<void(standin::StandIn&, const ActivatedDeviceSeed&)> change;
    std::string description;
  };
  const Case cases[] = {
      {"deactivated", [](auto& s, auto& seed) { s.setDeviceState(seed.deviceUUID, "DEACTIVATED"); },
       "The device has been deactivated"},
      {"replaced", [](auto& s, auto& seed) { s.setDeviceState(seed.deviceUUID, "REPLACED"); },
       "Another device has been activated"},
      {"blocked", [](auto& s, auto& seed) { s.setOwnerState(seed.username, "BLOCKED"); },
       "The owner no longer exists or is blocked"},
  };
  // Tells the harness to expect one refusal per case, three in all.
  harness.setExpectedAuthFailures(std::size(cases));
  auto& defaults = UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again in each round, so that finding it still true at the end shows the refused login
    // did not clear it as a successful one does.
    defaults.set(true, "logOut");
    c.change(harness.service(), seed);

    EXPECT_EQ(login(AppHarness::ownerPassword)->count(), 0u);
    auto start = std::dynamic_pointer_cast<NewMainController>(harness.driver().topViewController());
    ASSERT_TRUE(start) << harness.driver().dumpControllers();
    EXPECT_EQ(toastText(start), c.description);
    EXPECT_FALSE(defaults.object("deviceActivated"));
    EXPECT_FALSE(defaults.object("username"));
    EXPECT_FALSE(AppPinStore::shared()->currentPin());
    // What the voided activation left that would open a session goes too.
    EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());
    EXPECT_FALSE(VexaKeystore::shared()->load("refreshToken"));
    EXPECT_FALSE(helper()->isRefreshTokenValid());
    EXPECT_EQ(defaults.typedBool("logOut"), true);

    // The next case starts from an activated device in good standing again.
    harness.service().setDeviceState(seed.deviceUUID, "ACTIVE");
    harness.service().setOwnerState(seed.username, "ACTIVE");
    // Takes down the start screen this case opened, so that the next login begins from the
    // original screen again.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

// The activation login hands the whole reply and the token to its caller and leaves the session
// alone. It is stricter than the password login: a wrong password shows its toast and stops the
// spinner, but the caller gets no answer.
TEST_F(LoginHelperTest, TheActivationLoginAnswersOnTheSessionQueueOnlyWithAToken) {
  using Activation = Calls<JSON, std::string>;
  auto activate = [&](const std::string& password) {
    auto calls = std::make_shared<Activation>();
    helper()->activationLogin(seed.username, password, screen, recorder(calls, "activationLogin"));
    EXPECT_TRUE(settle(calls));
    return calls;
  };
  auto calls = activate(AppHarness::ownerPassword);
  ASSERT_EQ(calls->count(), 1u);
  // Callers must change to the main thread themselves before they touch the screen.
  EXPECT_FALSE(calls->firstOnMain());
  auto [reply, accessToken] = calls->first();
  EXPECT_EQ(reply["deviceUUID"], seed.deviceUUID);
  EXPECT_EQ(reply["changeDevice"], false) << "the account is active on this very device, with no key to move";
  auto token = harness.service().lookupToken(accessToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->scope, "activation");
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken) << "it stores nothing";
  auto sent = harness.service().last("/activate/login");
  EXPECT_FALSE(sent->requestIDLeadingBlank);
  EXPECT_EQ(sent->parsedBody["lang"], currentLanguageCode());

  startSpinner();
  EXPECT_EQ(activate("wrong")->count(), 0u);
  EXPECT_FALSE(spinnerShown());
  // The first wrong try of this test, so 4 of the 5 attempts are left.
  EXPECT_EQ(toastText(), remainingAttemptsText("The password is not correct", 4));

  fault("/activate/login", FaultAction::drop());
  EXPECT_EQ(activate(AppHarness::ownerPassword)->count(), 0u);
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));

  fault("/activate/login", FaultAction::removeField("accessToken"));
  EXPECT_EQ(activate(AppHarness::ownerPassword)->count(), 0u) << "0 without a token: nothing";
}

// A message on the bearer check would disappear together with it. The helper therefore dismisses
// the check it was given and shows the toast on the screen that presented it.
TEST_F(LoginHelperTest, AnOwnerWaitingForApprovalIsToldOnTheScreenBelowABearerCheck) {
  harness.service().setOwnerState(seed.username, "PENDING");
  // A biometric prompt holds the check on screen.
  SecurityToken::shared()->isProcessingBiometrics = true;
  auto check = UIViewController::make<CheckBearer>();
  check->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  screen->present(check, /*animated=*/false);
  harness.driver().runUntilIdle();

  auto calls = std::make_shared<Calls<JSON, std::string>>();
  // The check itself is passed as the screen, which is what makes the helper look below it.
  helper()->activationLogin(seed.username, AppHarness::ownerPassword, check, recorder(calls));
  ASSERT_TRUE(settle(calls));
  EXPECT_EQ(calls->count(), 0u);
  EXPECT_EQ(harness.driver().topViewController(), screen) << "the bearer check went";
  EXPECT_EQ(toastText(), "The account is waiting for approval");
}

// The completion comes in all three outcomes: with the reply on success, with the reply again on a
// refusal, and empty if there was none. Callers have to test the optional before they read it.
TEST_F(LoginHelperTest, ARevokedAccessTokenIsRefusedAfterwardsButTheRefreshTokenLives) {
  startSpinner();
  auto calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->revokeToken(screen, recorder(calls, "revokeToken"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_FALSE(calls->firstOnMain());
  auto reply = std::get<0>(calls->first());
  ASSERT_TRUE(reply);
  EXPECT_EQ(jsonErrorCode(JSONSerialization::jsonObject(*reply)), 0);
  EXPECT_FALSE(spinnerShown());

  auto sent = harness.service().last("/revoke");
  EXPECT_TRUE(sent->requestIDLeadingBlank);
  // The blank in front of the identifier belongs to this request's format. The two login requests
  // are checked above for not having one.
  EXPECT_EQ(sent->parsedBody["requestID"], " " + requestIdentifier());
  EXPECT_FALSE(harness.service().lookupToken(issued->accessToken)) << "revoked";
  EXPECT_TRUE(harness.service().lookupToken(issued->refreshToken));

  // Revoked, the token is refused (3209) and the completion still comes.
  harness.setExpectedAuthFailures(2);
  // A new recorder for each call, so that answers from the one before are not counted again.
  calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->revokeToken(screen, recorder(calls));
  ASSERT_TRUE(settle(calls));
  EXPECT_EQ(jsonErrorCode(JSONSerialization::jsonObject(*std::get<0>(calls->first()))), 3209);

  // Without a reply the completion gets nothing, after the server-failure toast.
  startSpinner();
  fault("/revoke", FaultAction::reset());
  calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->revokeToken(screen, recorder(calls));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_FALSE(std::get<0>(calls->first()));
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
}

}  // namespace
