/*
 * Sends requests through callService to the service the harness runs, and checks what comes back
 * in the ServiceOutcome. SetUp registers routes that echo the body and the caller's credentials,
 * so a test can compare what the service saw with what it sent. The fixture's call() starts a
 * request and returns a shared Answers record, which the completion fills from its own thread.
 * settle() must then drive the harness before a test reads that record, since nothing has been
 * delivered until it does. The last test checks the body builder, serviceBody, without a request.
 */
#include "KORVANE_PELLIX/core/ServiceCall.h"

#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/urlloading/URLError.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::JSONType;
using standin::Presence;
using standin::TokenForm;

/// What reached a completion, from whichever thread.
struct Answers {
  std::mutex mutex;  // guards everything below
  // A count and not a flag, so that a completion run twice shows up as 2.
  int calls = 0;
  bool onMain = false;
  // Empty until the completion has run, so tests assert settle() before they dereference it.
  std::optional<ServiceOutcome> outcome;
};

// Holds one harness and its routes for a test. GoogleTest builds a new fixture object for each
// test, so faults, tokens and held requests don't carry over from one test to the next, but they
// do between the rows of one test.
class ServiceCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each route echoes what it was sent and how the caller authenticated.
    auto echo = [](standin::Call& call, standin::StandIn&) {
      // The error code 0 with a description makes a reply that counts as success. The members
      // added below appear only when the request carried the matching credential, so a test that
      // looks for one also proves that it arrived.
      standin::JSON reply{{"error", 0}, {"errorDescription", "OK"}, {"echo", call.body}};
      if (call.token) reply["owner"] = call.token->owner;
      if (!call.basicId.empty()) reply["basic"] = call.basicPrefix + ":" + call.basicId + ":" + call.basicPassword;
      // Header names are looked up in lower case, whatever case the client wrote them in.
      auto cluster = call.headers.find("x-cluster-name");
      if (cluster != call.headers.end()) reply["cluster"] = cluster->second;
      auto client = call.headers.find("x-client-uuid");
      if (client != call.headers.end()) reply["client"] = client->second;
      return standin::Reply{200, reply};
    };
    // serviceBody supplies both of these members, so bodies built with it satisfy the routes
    // without further fields.
    const std::vector<standin::Field> usual = {{"requestID", JSONType::string}, {"lang", JSONType::string}};
    auto& service = harness.service();
    service.addRoute("/requests/list", {TokenForm::bearer, "session", Presence::optional, usual, echo});
    service.addRoute("/revoke", {TokenForm::bearer, "refresh", Presence::optional, usual, echo});
    service.addRoute("/login", {TokenForm::basic, "", Presence::optional, usual, echo});
    service.addRoute("/activate/login", {TokenForm::basic, "", Presence::optional, usual, echo});
    service.addRoute("/activate/initialize", {TokenForm::none, "", Presence::present, usual, echo});
    service.addRoute("/preLogin", {TokenForm::none, "", Presence::absent, usual, echo});
  }

  /// `callService` with a completion that counts its calls and notes its thread.
  std::shared_ptr<Answers> call(std::string_view path, const JSON& body, const ServiceAuth& auth,
                                const ServiceTrust& trust = ServiceTrust::pinned(),
                                const ServiceSession& session = {}) {
    // Shared between the test and the completion: the closure keeps the record alive even if the
    // test returns early on a failed assertion and the answer comes later.
    auto answers = std::make_shared<Answers>();
    callService(path, body, auth, trust,
                Completion<ServiceOutcome>("test " + std::string(path),
                                           [answers](ServiceOutcome outcome) {
                                             std::lock_guard lock(answers->mutex);
                                             ++answers->calls;
                                             // Noted inside the completion, because the thread
                                             // can't be found out afterwards. A second call would
                                             // overwrite this and the outcome, which is why the
                                             // count is checked as well.
                                             answers->onMain = Thread::isMainThread();
                                             answers->outcome = std::move(outcome);
                                           }),
                session);
    return answers;
  }
  // Takes the lock because settle() polls this while a completion may be writing on another
  // thread.
  static int calls(Answers& answers) {
    std::lock_guard lock(answers.mutex);
    return answers.calls;
  }
  // Waits for the first answer and then runs the driver until it is idle. The second step gives a
  // wrongly repeated completion time to arrive, so that a later check for exactly 1 call means
  // something. Returns false if no answer came.
  bool settle(const std::shared_ptr<Answers>& answers) {
    bool answered = harness.runUntil([&] { return calls(*answers) > 0; });
    harness.driver().runUntilIdle();
    return answered;
  }

  AppHarness harness;
};

// Runs each way of authenticating against the route that expects it, and checks the credential as
// the service understood it.
TEST_F(ServiceCallTest, EachSigningVariantReachesTheServiceAndComesBackPinned) {
  auto& service = harness.service();
  // The service issues the tokens itself, so it can trace a token back to its owner, which the
  // "/revoke" row reads back as "alice".
  const std::string session = service.issueToken("alice", "device-1", "session", 900);
  const std::string refresh = service.issueToken("alice", "device-1", "refresh", 9000);
  struct Case {
    const char* path;
    ServiceAuth auth;
    // The member of the reply that proves the credential arrived. For "echo" the check is skipped,
    // because the body is compared for every row anyway.
    const char* member;
    std::string expected;
  };
  // The Basic rows come back as prefix, identifier and password joined by colons. In
  // "DEVICE_UUID:device-1:pa:ss" the password itself holds a colon, so the row fails if the
  // credentials are cut at the wrong one.
  const Case cases[] = {
      {"/requests/list", ServiceAuth::accessToken(session, "cluster-7"), "cluster", "cluster-7"},
      {"/revoke", ServiceAuth::bearerToken(refresh), "owner", "alice"},
      {"/login", ServiceAuth::basicToken(base64EncodedString(dataFromString("DEVICE_UUID:device-1:pa:ss"))), "basic",
       "DEVICE_UUID:device-1:pa:ss"},
      {"/activate/login", ServiceAuth::userCredentials("alice", "s3cret"), "basic", "USERNAME:alice:s3cret"},
      {"/activate/initialize", ServiceAuth::clientUUID(std::string(AppHarness::vendorID)), "client",
       AppHarness::vendorID},
      {"/preLogin", ServiceAuth::withoutToken(), "echo", ""},
  };
  // The slash and the quotes need care in JSON escaping. The body is built once, before the loop,
  // so the same object is both sent and compared with the echo.
  const JSON body = serviceBody(JSON{{"note", "a/b \"quoted\""}});
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    auto answers = call(item.path, body, item.auth);
    // An assertion and not an expectation: without an answer the dereference of the outcome below
    // would be undefined.
    ASSERT_TRUE(settle(answers));
    EXPECT_EQ(calls(*answers), 1);
    EXPECT_TRUE(answers->onMain);
    const ServiceOutcome& outcome = *answers->outcome;
    EXPECT_EQ(outcome.kind, ServiceOutcome::Kind::replied);
    EXPECT_EQ(outcome.httpStatus, 200);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.errorDescription, "OK");
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ((*outcome.reply)["echo"], body) << "the body arrives as the client made it";
    if (std::string(item.member) != "echo") {
      EXPECT_EQ((*outcome.reply)[item.member], item.expected);
    }
    ASSERT_TRUE(outcome.data);
    // Parses the raw bytes again and compares the result with the parsed reply, so the two can't
    // come from different responses.
    EXPECT_EQ(JSONSerialization::jsonObject(*outcome.data), outcome.reply) << "the raw bytes come along";
    // The service's own record of the last request on this path, independent of what the client
    // reports.
    EXPECT_EQ(service.last(item.path)->verdict, "ok");
  }
}

// Walks through failures before sending, in transport and in the reply. Whatever the cause, the
// completion must run once, on the main thread, with the kind that says how far the request got.
TEST_F(ServiceCallTest, EveryFailureAnswersExactlyOnceOnMain) {
  auto& service = harness.service();
  const std::string token = service.issueToken("alice", "device-1", "session", 900);
  using Kind = ServiceOutcome::Kind;
  struct Case {
    const char* name;
    // Runs immediately before the row's own call, so a fault is in place for that request and not
    // while the table is built.
    std::function<void()> arrange;
    std::string path = "/requests/list";
    ServiceAuth auth = ServiceAuth::withoutToken();
    ServiceSession session = {};
    Kind kind = Kind::replied;
    // Zero means that the code is not compared.
    int64_t transportCode = 0;
    // Read for replied rows only; the other kinds have no status to compare.
    int status = 200;
    bool parsed = false;  // the body read as a JSON object
    // Empty means that the outcome must carry no error code. The rows with true and with the text
    // "0" expect this: their bodies parse, but neither value is taken as a number, so neither
    // passes for success.
    std::optional<int64_t> error = std::nullopt;
    // How far to move the clock once the service holds the request; 0 leaves it alone. The 61 in
    // the last row is one more than the 60 of a request built by ver2::jsonRequest.
    double advance = 0;
  };
  // Returns a function that adds the fault later. The action is captured by value because the
  // parameter is gone by the time that function runs.
  auto fault = [&](FaultAction action) {
    return [&service, action] { service.addFault(FaultRule{"/requests/list", std::nullopt, {}, 1, action, ""}); };
  };
  auto none = [] {};
  const ServiceAuth bearer = ServiceAuth::accessToken(token);
  ServiceSession noWait;
  // With waiting on, a URL session holds a request back until there is a network. Turned off,
  // being offline fails at once with a code that can be checked.
  noWait.waitsForConnectivity = false;
  // A row may stop early and take the defaults for the rest. "truncated JSON" ends after its
  // credentials, so it expects a reply with status 200, an unparsed body and no error code.
  Case cases[] = {
      {"no endpoint", none, "/no/such/path", bearer, {}, Kind::notSent},
      {"unsignable header", none, "/requests/list", ServiceAuth::accessToken(token, "a\r\nb"), {}, Kind::notSent},
      {"unpinned authority",
       [&] { service.setTLSProfile(standin::TLSProfile::otherCA, 1); },
       "/requests/list",
       bearer,
       {},
       Kind::transportFailed,
       NSURLErrorCancelled,
       0},
      {"connection reset",
       fault(FaultAction::reset()),
       "/requests/list",
       bearer,
       {},
       Kind::transportFailed,
       NSURLErrorNetworkConnectionLost},
      {"headers then nothing",
       fault(FaultAction::drop()),
       "/requests/list",
       bearer,
       {},
       Kind::transportFailed,
       NSURLErrorNetworkConnectionLost},
      {"half a body",
       fault(FaultAction::truncate()),
       "/requests/list",
       bearer,
       {},
       Kind::transportFailed,
       NSURLErrorNetworkConnectionLost},
      {"truncated JSON", fault(FaultAction::raw(standin::RawBody::truncatedJSON)), "/requests/list", bearer},
      {"HTML 503",
       fault(FaultAction::httpStatus(503, "<html>down</html>", "text/html")),
       "/requests/list",
       bearer,
       {},
       Kind::replied,
       0,
       503},
      {"Boolean error",
       fault(FaultAction::setField("error", true)),
       "/requests/list",
       bearer,
       {},
       Kind::replied,
       0,
       200,
       true},
      {"text error",
       fault(FaultAction::setField("error", "0")),
       "/requests/list",
       bearer,
       {},
       Kind::replied,
       0,
       200,
       true},
      {"session code",
       fault(FaultAction::reply(3208, "The access token has expired")),
       "/requests/list",
       bearer,
       {},
       Kind::replied,
       0,
       200,
       true,
       3208},
      {"offline, not waiting",
       [&] { harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; }); },
       "/requests/list", bearer, noWait, Kind::transportFailed, NSURLErrorNotConnectedToInternet, 0},
      {"no reply within the time-out",
       fault(FaultAction::hold()),
       "/requests/list",
       bearer,
       {},
       Kind::transportFailed,
       NSURLErrorTimedOut,
       0,
       false,
       std::nullopt,
       61},
  };
  for (auto& item : cases) {
    SCOPED_TRACE(item.name);
    item.arrange();
    auto answers = call(item.path, serviceBody(), item.auth, ServiceTrust::pinned(), item.session);
    if (item.advance > 0) {
      // The request must have reached the service before the clock moves; otherwise the time could
      // pass before there was anything to time out.
      ASSERT_TRUE(harness.runUntil([&] { return service.heldCount() > 0; }));
      harness.advance(item.advance);
    }
    ASSERT_TRUE(settle(answers));
    EXPECT_EQ(calls(*answers), 1);
    EXPECT_TRUE(answers->onMain);
    const ServiceOutcome& outcome = *answers->outcome;
    EXPECT_EQ(outcome.kind, item.kind);
    EXPECT_EQ(outcome.path, item.path);
    if (item.kind == Kind::notSent) {
      EXPECT_FALSE(outcome.notSentReason.empty());
    } else if (item.kind == Kind::transportFailed) {
      ASSERT_TRUE(outcome.transportError);
      EXPECT_FALSE(outcome.transportError->localizedDescription.empty());
      if (item.transportCode) {
        EXPECT_EQ(outcome.transportError->code, item.transportCode);
      }
    } else {
      // A bad status or an unreadable body is still a reply and not a transport error: the 503 row
      // expects its status and its HTML bytes, but no parsed object.
      EXPECT_FALSE(outcome.transportError);
      EXPECT_EQ(outcome.httpStatus, item.status);
      ASSERT_TRUE(outcome.data) << "the bytes of every reply are kept";
      EXPECT_EQ(outcome.reply.has_value(), item.parsed);
      EXPECT_EQ(outcome.error, item.error);
      // Status 200 is not enough: the row with error 3208 has it too and must not count as
      // success.
      EXPECT_FALSE(outcome.isSuccess());
    }
    // The rows share one harness, so the held request is let go and the network restored before
    // the next row starts.
    service.releaseHeld();
    harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = true; });
  }
}

// Covers the two options the other tests leave at their usual setting: the queue that answers, and
// the trust used for the connection.
TEST_F(ServiceCallTest, TheSessionsQueueAnswersWhereTheClientAsksForIt) {
  ServiceSession onQueue;
  onQueue.callback = ServiceSession::Callback::sessionQueue;
  auto answers = call("/preLogin", serviceBody(), ServiceAuth::withoutToken(), ServiceTrust::pinned(), onQueue);
  ASSERT_TRUE(settle(answers));
  EXPECT_EQ(calls(*answers), 1);
  EXPECT_FALSE(answers->onMain);
  EXPECT_TRUE(answers->outcome->isSuccess());

  // Default trust: the platform's store, which trusts the stand-in's root too.
  auto plain = call("/preLogin", serviceBody(), ServiceAuth::withoutToken(), ServiceTrust::platformDefault());
  ASSERT_TRUE(settle(plain));
  EXPECT_TRUE(plain->outcome->isSuccess());
}

TEST_F(ServiceCallTest, ASessionMadeForACallLetsGoOfItsClientOnceItsTaskEnds) {
  // Counts the sessions that end. The counter is atomic because a session may report its end on
  // another thread than the one that polls it.
  class Client : public PinningSSLDelegate {
   public:
    void didBecomeInvalidWithError(URLSession&, const std::optional<NSError>&) override { ++invalidations; }
    std::atomic<int> invalidations{0};
  };
  auto client = std::make_shared<Client>();
  // Three calls share one client, and each is expected to end a session of its own.
  for (int n = 0; n < 3; ++n) {
    auto answers = call("/preLogin", serviceBody(), ServiceAuth::withoutToken(), ServiceTrust::pinned(client));
    ASSERT_TRUE(settle(answers));
    EXPECT_TRUE(answers->outcome->isSuccess());
  }
  // A use count of 1 means that only the test's own pointer is left. The wait is needed because a
  // session may end after its completion has answered, so checking directly after the loop could
  // come too early.
  ASSERT_TRUE(harness.runUntil([&] { return client->invalidations.load() == 3 && client.use_count() == 1; }));
}

// Checks how the language setting and the caller's members combine in serviceBody.
TEST_F(ServiceCallTest, TheUsualMembersLeadTheBodyAndTheClientsOwnWin) {
  UserDefaults::standard().set("en_lang", "lang");
  JSON body = serviceBody(JSON{{"tokenType", "0"}});
  // Compares the written text, with requestID and lang ahead of the caller's tokenType. This
  // relies on requestIdentifier() giving the same value on both calls.
  EXPECT_EQ(body.dump(), JSON({{"requestID", requestIdentifier()}, {"lang", "EN"}, {"tokenType", "0"}}).dump());
  // The leading-blank form differs from the usual one by a single space in front.
  EXPECT_EQ(serviceBody(JSON::object(), RequestIDForm::leadingBlank)["requestID"], " " + requestIdentifier());
  // A member the caller passes replaces the generated one.
  EXPECT_EQ(serviceBody(JSON{{"lang", "EN"}, {"requestID", "other"}})["requestID"], "other");
  UserDefaults::standard().set("vi_lang", "lang");
  // The stored "vi_lang" becomes "VN" and not "VI", so the code isn't simply the prefix in
  // capitals.
  EXPECT_EQ(serviceBody()["lang"], "VN");
}

}  // namespace
