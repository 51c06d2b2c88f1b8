#include "KORVANE_PELLIX/session/LoginHelper.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/UUID.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

#include <set>

namespace {

using standin::FaultAction;
using standin::FaultRule;

class SingleSignOnTest : public SessionTest {
 protected:
  // The flag has to be in the seed before start() hands the seed to the harness. The base SetUp is
  // not called, as it would seed the device a first time without it.
  void SetUp() override {
    seed.ssoEnable = true;
    start();
  }
  std::shared_ptr<Calls<bool, std::string>> login(const std::string& password = AppHarness::ownerPassword) {
    auto calls = std::make_shared<Calls<bool, std::string>>();
    helper()->login(screen, password, false, recorder(calls, "login"));
    // Settled means called or let go, so the returned record can be empty; the tests without a
    // state rely on that.
    EXPECT_TRUE(settle(calls));
    return calls;
  }
  // The fault answers the next `count` requests to the path, after which the service answers by
  // itself again.
  void fault(const std::string& path, FaultAction action, int count = 1) {
    harness.service().addFault(FaultRule{path, std::nullopt, {}, count, std::move(action), ""});
  }
  size_t sent(const std::string& path) { return harness.service().requests(path).size(); }
};

TEST_F(SingleSignOnTest, TheOwnerSignsOnWithAFreshStateAndThePasswordNeverGoesToLogin) {
  // With the token cleared first, the one looked up below can only come from this login.
  SecurityToken::shared()->accessToken.clear();
  auto calls = login();
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_TRUE(std::get<0>(calls->first()));
  EXPECT_TRUE(calls->firstOnMain());
  EXPECT_EQ(sent("/login"), 0u);
  ASSERT_EQ(sent("/loginSSO"), 1u);
  auto token = harness.service().lookupToken(SecurityToken::shared()->accessToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->scope, "session");

  auto signOn = harness.service().last("/loginSSO")->parsedBody;
  EXPECT_EQ(signOn["requestID"], requestIdentifier());
  // This member is the text "true" and not a JSON boolean, unlike ssoInfo in the pre-login.
  EXPECT_EQ(signOn["rememberMe"], "true");
  EXPECT_EQ(signOn["clientUUID"], AppHarness::vendorID);
  EXPECT_TRUE(signOn["state"].is_string());

  // Each pre-login has its own request identifier: a blank, "IOS-" and a new UUID.
  ASSERT_EQ(login()->count(), 1u);
  // A set drops duplicates, so two entries after two logins prove that the identifier was not
  // reused.
  std::set<std::string> identifiers;
  for (const auto& entry : harness.service().requests("/preLogin")) {
    const std::string requestID = entry.parsedBody["requestID"];
    // The search is pinned to position 0, so the blank must come first. The prefix is five
    // characters long, which is why the UUID is read from index 5.
    ASSERT_EQ(requestID.rfind(" IOS-", 0), 0u) << requestID;
    EXPECT_TRUE(UUID::fromString(requestID.substr(5))) << requestID;
    EXPECT_EQ(entry.parsedBody["user"], seed.username);
    EXPECT_EQ(entry.parsedBody["ssoInfo"], true);
    identifiers.insert(requestID);
  }
  EXPECT_EQ(identifiers.size(), 2u);
}

TEST_F(SingleSignOnTest, AUserNameReachesTheServiceAsTyped) {
  // Put into the body without escaping, this name would close its own string, turn ssoInfo off and
  // add a member "x". The slash and the backslashes check that nothing is changed or decoded on
  // the way.
  const std::string typed = R"(a/b","ssoInfo":false,"x":"\u0041\\)";
  auto calls = std::make_shared<Calls<int64_t, std::string, bool, std::optional<std::string>>>();
  helper()->preLogin(typed, screen, recorder(calls, "preLogin"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_FALSE(calls->firstOnMain()) << "on the session's queue";
  auto [code, description, enabled, state] = calls->first();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(enabled) << "no such owner";
  // An unknown user still gets code 0 and a state, so only the enabled flag tells the two cases
  // apart.
  EXPECT_TRUE(state);

  auto entry = harness.service().last("/preLogin");
  EXPECT_EQ(entry->parsedBody["user"], typed);
  EXPECT_EQ(entry->parsedBody["ssoInfo"], true);
  EXPECT_EQ(entry->parsedBody.size(), 4u) << "no member was added";
  // The raw body is searched because parsing turns "\/" and "/" into the same character.
  EXPECT_EQ(entry->body.find("\\/"), std::string::npos) << "\"/\" goes out unescaped";
  for (auto& [name, value] : entry->headers) {
    EXPECT_NE(name, "X-Amz-Security-Token");
    EXPECT_NE(name, "X-Client-UUID");
  }
}

TEST_F(SingleSignOnTest, AStaleStateGivesOneFreshSignOnWhoseOutcomeTheCallerGets) {
  // Stale once: the repeat answers.
  fault("/loginSSO", FaultAction::reply(3247, "Stale state"));
  auto calls = login();
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_EQ(calls->first(), std::make_tuple(true, std::string("Successful")));
  // One stale reply doubles the round: two pre-logins and two sign-ons for a single login.
  EXPECT_EQ(sent("/preLogin"), 2u);
  EXPECT_EQ(sent("/loginSSO"), 2u);

  // Stale twice: no third round; the repeat's refusal is shown and answered.
  fault("/loginSSO", FaultAction::reply(3247, "Stale state"), 2);
  // The first of the two faults meets the sign-on and the second its repeat. The totals go from 2
  // to 4; a third round would make them 5 or more.
  calls = login();
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_EQ(calls->first(), std::make_tuple(false, std::string("Stale state")));
  EXPECT_EQ(toastText(), "Stale state");
  EXPECT_EQ(sent("/preLogin"), 4u);
  EXPECT_EQ(sent("/loginSSO"), 4u);

  // The service itself finds a state stale once it was used, given for someone else or two
  // minutes old: each is refused once, and the repeat signs on with a fresh one.
  struct Case {
    const char* name;
    std::string user;
    bool useFirst;
    double wait;
  };
  const Case cases[] = {{"used", seed.username, true, 0},
                        {"foreign", "someone.else", false, 0},
                        {"two minutes old", seed.username, false, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto preLogin = std::make_shared<Calls<int64_t, std::string, bool, std::optional<std::string>>>();
    // The state is asked for in the row's name while the sign-on below is the device owner's,
    // which is what makes the "foreign" row foreign.
    helper()->preLogin(c.user, screen, recorder(preLogin, "preLogin"));
    ASSERT_TRUE(settle(preLogin));
    auto state = std::get<3>(preLogin->first());
    ASSERT_TRUE(state);
    // Each call sends the same captured state, so a second call presents one that is already
    // spent. A completion that was let go gives -1, which cannot pass for the success code 0.
    auto signOn = [&] {
      auto code = std::make_shared<Calls<int64_t, std::string>>();
      helper()->deviceLoginSSO(screen, AppHarness::ownerPassword, state, false, recorder(code, "deviceLoginSSO"));
      EXPECT_TRUE(settle(code));
      EXPECT_EQ(code->count(), 1u);
      return code->count() ? std::get<0>(code->first()) : -1;
    };
    if (c.useFirst) {
      ASSERT_EQ(signOn(), 0);
    }
    // Only the last row moves the clock, by 120 seconds; the other two wait 0.
    harness.advance(c.wait);
    // Counted after the optional first use, so the difference covers just the last sign-on: one
    // refusal and one repeat make 2.
    const size_t before = sent("/loginSSO");
    EXPECT_EQ(signOn(), 0);
    EXPECT_EQ(sent("/loginSSO") - before, 2u) << "refused once, repeated once";
  }
}

TEST_F(SingleSignOnTest, WithoutAStateNothingIsSentAndTheSpinnerStops) {
  // The spinner has to be up beforehand, or its absence at the end would prove nothing.
  startSpinner();
  fault("/preLogin", FaultAction::removeField("state"));
  auto calls = login();
  // The completion was let go without a call: the caller learns of the missing state by the
  // spinner stopping, not by an answer.
  EXPECT_EQ(calls->count(), 0u);
  EXPECT_EQ(sent("/loginSSO"), 0u);
  EXPECT_FALSE(spinnerShown());
  EXPECT_NE(logFileContents().find("Re SSO login is invalid. State is empty"), std::string::npos);

  // A pre-login without an answer: logged, its failure toasted, no sign-on.
  fault("/preLogin", FaultAction::drop());
  calls = login();
  EXPECT_EQ(calls->count(), 0u);
  EXPECT_EQ(sent("/loginSSO"), 0u);
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));

  // A sign-on without an answer: its failure toasted, the spinner stopped.
  startSpinner();
  // The pre-login succeeds this time, so the dropped request is the sign-on itself.
  fault("/loginSSO", FaultAction::drop());
  calls = login();
  EXPECT_EQ(calls->count(), 0u);
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
}

TEST_F(SingleSignOnTest, TheSecondLoginScreenGetsTheRepeatsReplyAfterAStaleState) {
  auto preLogin = std::make_shared<Calls<int64_t, std::string, bool, std::optional<std::string>>>();
  helper()->preLogin(seed.username, screen, recorder(preLogin, "preLogin"));
  ASSERT_TRUE(settle(preLogin));
  auto [code, description, enabled, state] = preLogin->first();
  EXPECT_TRUE(enabled);
  ASSERT_TRUE(state);

  // The state from the pre-login above is good; the fault alone makes it stale. The repeat then
  // fetches its own, which brings the pre-logins to 2.
  fault("/loginSSO", FaultAction::reply(3247, "Stale state"));
  auto calls = std::make_shared<Calls<std::optional<JSON>>>();
  helper()->loginSSO(screen, seed.username, AppHarness::ownerPassword, *state, recorder(calls, "loginSSO"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  EXPECT_TRUE(calls->firstOnMain());
  auto reply = std::get<0>(calls->first());
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["error"], 0);
  auto token = harness.service().lookupToken((*reply)["accessToken"]);
  ASSERT_TRUE(token);
  // This path yields a token of scope "activation", where the login of an activated device yields
  // "session".
  EXPECT_EQ(token->scope, "activation");
  EXPECT_EQ((*reply)["deviceUUID"], seed.deviceUUID);
  EXPECT_EQ(sent("/preLogin"), 2u);
  EXPECT_EQ(sent("/loginSSO"), 2u);

  // A wrong password is answered and shown with the tries left.
  preLogin = std::make_shared<Calls<int64_t, std::string, bool, std::optional<std::string>>>();
  // A new state is needed here, as a spent one would be refused as stale before the password
  // mattered.
  helper()->preLogin(seed.username, screen, recorder(preLogin, "preLogin"));
  ASSERT_TRUE(settle(preLogin));
  calls = std::make_shared<Calls<std::optional<JSON>>>();
  helper()->loginSSO(screen, seed.username, "wrong", *std::get<3>(preLogin->first()), recorder(calls, "loginSSO"));
  ASSERT_TRUE(settle(calls));
  ASSERT_EQ(calls->count(), 1u);
  // Unlike a dropped request, a refusal reaches the caller as a reply, with its code in "error".
  EXPECT_EQ((*std::get<0>(calls->first()))["error"], 3000);
  EXPECT_EQ(toastText(), remainingAttemptsText("The password is not correct", 4));
}

}  // namespace
