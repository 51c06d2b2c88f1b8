/*
 * Covers renewing the session with the stored refresh token, for a screen that wants to resume its
 * operation and for the unlock screens that want the raw reply. A renewal sends the refresh token
 * to the login path, stores the new access token and only then continues; a refusal, a lost reply
 * or a reply without a token resumes nothing. The tests look at the token the continuation saw,
 * the keystore, the stored expiry, the toast and the login screen. The last test saves replies
 * directly, to show which of them may replace the stored refresh token.
 */
#include "KORVANE_PELLIX/session/LoginHelper.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

class TokenRenewalTest : public SessionTest {
 protected:
  /// What the continuation saw: the access token it would sign with, and where it ran.
  struct Resumed {
    std::mutex mutex;  // guards tokens, onMain
    std::vector<std::string> tokens;
    bool onMain = false;
  };

  /// A renewal from the caller with the spinner up; true once its continuation is done with.
  bool renew(const std::shared_ptr<Resumed>& resumed, const std::string& tag = "credentials_info") {
    startSpinner();
    // Tells when the continuation is gone, whether it was called or not. The pointer is moved into
    // the closure, so no copy stays behind here; with one left, `watch` would not expire and the
    // wait below would fail.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    helper()->reloginWithRefreshToken(screen, tag, Completion<>("then", [resumed, alive = std::move(alive)] {
                                        std::lock_guard lock(resumed->mutex);
                                        // The token is read inside the continuation, which proves
                                        // that it was stored before the operation resumed and not
                                        // merely by the end of the test.
                                        resumed->tokens.push_back(SecurityToken::shared()->accessToken);
                                        resumed->onMain = Thread::isMainThread();
                                      }));
    bool done = harness.runUntil([&] { return watch.expired(); });
    harness.driver().runUntilIdle();
    return done;
  }

 public:
  // Public because the table's lambdas call it through a reference to the fixture from inside a
  // test class derived from it, where a protected member is out of reach.
  void fault(FaultAction action) {
    harness.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, std::move(action), ""});
  }
};

TEST_F(TokenRenewalTest, TheRenewalSendsTheRefreshTokenInEnglishAndResumesWithTheNewToken) {
  // The app's language is set to something other than English first, so that "EN" in the request
  // cannot come from the current setting.
  UserDefaults::standard().set("vi_lang", "lang");
  ASSERT_EQ(currentLanguageCode(), "VN");
  auto resumed = std::make_shared<Resumed>();
  ASSERT_TRUE(renew(resumed));

  auto sent = harness.service().last("/login");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->verdict, "ok") << "the refresh token was accepted";
  EXPECT_EQ(sent->parsedBody["lang"], "EN");
  EXPECT_EQ(sent->parsedBody["rememberMe"], "false");
  // The identifier goes out with a blank before it, while the sign-on sends the same value without
  // one.
  EXPECT_EQ(sent->parsedBody["requestID"], " " + requestIdentifier());
  EXPECT_EQ(sent->parsedBody["clientInfo"], (standin::JSON{{"macAddr", "6F1C2B8E-3"}}));
  // The recorded header is masked, so it shows just the scheme; that the right token was sent
  // follows from the verdict above.
  for (auto& [name, value] : sent->headers) {
    if (name == "X-Amz-Security-Token") {
      EXPECT_EQ(value, "Bearer <redacted>");
    }
  }

  ASSERT_EQ(resumed->tokens.size(), 1u);
  EXPECT_TRUE(resumed->onMain);
  const std::string renewed = resumed->tokens[0];
  EXPECT_NE(renewed, issued->accessToken);
  auto token = harness.service().lookupToken(renewed);
  ASSERT_TRUE(token) << "the operation resumes with the token the service just issued";
  EXPECT_EQ(token->scope, "session");
  // The keystore must still hold the refresh token the device was seeded with, since a renewal
  // replaces the access token alone.
  EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), issued->refreshToken) << "never rotated";
  EXPECT_FALSE(spinnerShown());
}

TEST_F(TokenRenewalTest, ARefusedOrEmptyRenewalResumesNothing) {
  struct Case {
    const char* name;
    std::function<void(TokenRenewalTest&)> arrange;
    bool loginScreen;
    std::optional<std::string> toast;
    const char* logged;
  };
  // The row that empties the stored refresh token comes last, because nothing puts the token back
  // and later rows would be refused for that reason. An absent toast means that none may show.
  const Case cases[] = {
      {"wrong password code", [](auto& t) { t.fault(FaultAction::reply(3000, "Wrong")); }, false, std::nullopt,
       nullptr},
      {"0 without a token", [](auto& t) { t.fault(FaultAction::removeField("accessToken")); }, false, std::nullopt,
       "Refresh token reply has no access token"},
      {"refused refresh token", [](auto& t) { t.fault(FaultAction::reply(3209, "Refused")); }, true, std::nullopt,
       nullptr},
      {"dropped", [](auto& t) { t.fault(FaultAction::drop()); }, false, localizedText("result.server.connect.failure"),
       nullptr},
      {"none stored: \"Bearer \" alone", [](auto&) { VexaKeystore::shared()->store("", "refreshToken"); }, true,
       std::nullopt, nullptr},
  };
  harness.setExpectedAuthFailures(1);  // the empty refresh token
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    auto resumed = std::make_shared<Resumed>();
    ASSERT_TRUE(renew(resumed, "orders_info"));
    EXPECT_TRUE(resumed->tokens.empty());
    EXPECT_FALSE(spinnerShown());
    // No row may store an access token, so the seeded one is still the right value after every
    // round.
    EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken);
    auto login = std::dynamic_pointer_cast<userLoginViewController>(harness.driver().topViewController());
    EXPECT_EQ(login != nullptr, c.loginScreen);
    if (login) {
      EXPECT_EQ(login->loginFrom, "orders_info");
      // The login screen has to go before the next row, which would otherwise find it on top and
      // take it for its own.
      screen->dismiss(/*animated=*/false);
      harness.driver().runUntilIdle();
    }
    EXPECT_EQ(toastText(), c.toast);
    if (c.logged) {
      EXPECT_NE(logFileContents().find(c.logged), std::string::npos);
    }
    harness.advance(4);  // the toast has gone
  }
  // One request for each row: a failed renewal is not repeated, and the empty refresh token is
  // still sent.
  EXPECT_EQ(harness.service().requests("/login").size(), std::size(cases));
}

TEST_F(TokenRenewalTest, AnExpiredRefreshTokenSendsNothing) {
  helper()->saveRefreshTokenExpiry(0);
  ASSERT_FALSE(helper()->isRefreshTokenValid());

  auto resumed = std::make_shared<Resumed>();
  // True here means that the continuation was let go, not that it ran; the empty list below tells
  // the difference.
  ASSERT_TRUE(renew(resumed));
  EXPECT_TRUE(resumed->tokens.empty());
  EXPECT_TRUE(spinnerShown()) << "nothing follows: the caller knew to ask first";

  // The unlock screens hear of it at once, on their own queue, with exactly these 21 bytes.
  auto calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->reloginForUnlock(screen, recorder(calls, "unlock"));
  // Nothing runs the queues between the call and this check, so the answer must have come before
  // the call returned, on the caller's own thread.
  ASSERT_EQ(calls->count(), 1u) << "before the call returned";
  EXPECT_TRUE(calls->firstOnMain());
  // These bytes are not JSON, and handleTokenRefreshResponse does nothing when it is given them.
  EXPECT_EQ(std::get<0>(calls->first()), dataFromString("refreshTokenIsExpired"));
  EXPECT_EQ(std::get<0>(calls->first())->size(), 21u);
  EXPECT_TRUE(harness.service().requests("/login").empty());
}

TEST_F(TokenRenewalTest, TheUnlockRenewalHandsTheReplyOnAfterStoringTheToken) {
  auto calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->reloginForUnlock(screen, recorder(calls, "unlock"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_FALSE(calls->firstOnMain()) << "on the session's queue";
  auto reply = JSONSerialization::jsonObject(*std::get<0>(calls->first()));
  ASSERT_TRUE(reply);
  // The reply handed on and the stored token must agree, so an unlock screen can use either.
  EXPECT_EQ((*reply)["accessToken"], SecurityToken::shared()->accessToken.value());

  harness.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reset(), ""});
  calls = std::make_shared<Calls<std::optional<Data>>>();
  helper()->reloginForUnlock(screen, recorder(calls, "unlock"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  // A lost connection is answered with no data at all, which a caller can tell from the expiry
  // text above.
  EXPECT_FALSE(std::get<0>(calls->first()));
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
}

TEST_F(TokenRenewalTest, AReplyThatIsNoJSONObjectKeepsTheStoredRefreshToken) {
  // Read before the bad replies are saved, to show afterwards that they left the expiry alone.
  const int64_t expiry =
      UserDefaults::standard().integer(std::string("refreshTokenExpiresTime") + AppHarness::vendorID);
  // The last two are valid JSON but no objects, and they must be turned down just like text that
  // does not parse.
  for (const char* bytes : {"not json", "[]", "\"text\""}) {
    helper()->saveRefreshToken(dataFromString(bytes));
    EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), issued->refreshToken) << bytes;
  }
  helper()->saveRefreshToken(std::nullopt);
  EXPECT_EQ(UserDefaults::standard().integer(std::string("refreshTokenExpiresTime") + AppHarness::vendorID), expiry);
  EXPECT_NE(logFileContents().find("Json parser did finish with error"), std::string::npos);

  // A reply without one stores the empty text, and the expiry still follows the reply.
  helper()->saveRefreshToken(dataFromString(R"({"error":0,"refreshExpiresIn":60})"));
  EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), "");
  // Validity goes by the expiry alone: 60 seconds ahead counts as valid although the stored token
  // is empty.
  EXPECT_TRUE(helper()->isRefreshTokenValid());
}

}  // namespace
