/*
 * Sends signed requests through URLSession to a local HTTPS service and judges both ends: the
 * outcome the client got and the verdict the service recorded. The fixture starts the service,
 * writes its address and keys into the bundle's list and pins its root certificate. A test then
 * builds a request from that list, has ver2 sign it and passes it to send(), which waits for the
 * completion. Changes to the bundle, the device's trust store or the TLS profile must therefore
 * come before the send they are meant for. The last test needs no server and hands challenges
 * straight to the delegate.
 */
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/ver2.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "service/StandIn.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using namespace coretest;
using standin::TLSProfile;

// Snapshot of one exchange. done tells an answer from a wait that ran out, and status stays 0 when
// no HTTP response came, so a failed connection cannot pass for a 200.
struct Outcome {
  bool done = false;
  std::optional<Data> data;
  int status = 0;
  std::optional<NSError> error;
};

// A client of the stand-in over real HTTPS on 127.0.0.1, its bundle pinning the stand-in's root.
class StandInClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = makeEnvironment();
    // Read once and not moved afterwards, so the service's clock stands at the start of the test.
    // It is atomic because the service asks for it through a callback that may run on another
    // thread.
    wallTime = Date().timeIntervalSince1970();
    service = standin::StandIn::start(standin::Config::forTests([this] { return wallTime.load(); }));
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(service);
    const auto& config = service->config();
    // The origin is taken from the running service, so the list can only be written after the
    // start.
    ASSERT_TRUE(
        replaceResource("vexaapi.plist", plistXML(vexaapiEntries(service->origin(), config.accessKey, config.secretKey,
                                                                 config.apiKey, config.servicePath, config.version))));
    ASSERT_TRUE(BundleOverrides::replaceResource("certificates/stand-in-root.der", service->rootCertificateDER()));
    using standin::JSONType;
    using standin::Presence;
    using standin::TokenForm;
    // Sends the received body back, which lets a test compare what arrived with what it wrote.
    auto echo = [](standin::Call& call, standin::StandIn&) {
      return standin::Reply{200, standin::JSON{{"error", 0}, {"errorDescription", ""}, {"echo", call.body}}};
    };
    // Wants a bearer token; "session" is the same word the test gives issueToken. The test also
    // sends a "note" that is not among these fields, and the request must still be accepted.
    service->addRoute("/test/echo", {TokenForm::bearer,
                                     "session",
                                     Presence::optional,
                                     {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                                     echo});
    service->addRoute(
        "/test/basic",
        {TokenForm::basic,
         "",
         Presence::optional,
         {{"requestID", JSONType::string}},
         [](standin::Call& call, standin::StandIn&) {
           return standin::Reply{200, standin::JSON{{"error", 0}, {"prefix", call.basicPrefix}, {"id", call.basicId}}};
         }});
    // Needs no token, so the tests about certificates depend only on the signature and the TLS
    // handshake.
    service->addRoute("/test/open", {TokenForm::none, "", Presence::present, {{"requestID", JSONType::string}}, echo});
  }

  void TearDown() override {
    // The pointer is null when the start failed in SetUp.
    if (service) service->stop();
  }

  // Takes the address from the bundle's list and not from the service, so a wrong link in the list
  // shows up as a failed exchange. The list has to be in the bundle before the first call.
  URLRequest request(const std::string& path, const JSON& body) {
    return *ver2::jsonRequest(*URL::make(AWSV4Info::shared()->link + path), body);
  }

  // Performs one exchange in a session of its own, so the delegate applies to this request alone.
  // A null delegate leaves the decision about the certificate to the system's default trust.
  Outcome send(const URLRequest& signedRequest, std::shared_ptr<URLSessionDelegate> delegate) {
    // Shared with the completion, which may still run after a wait that gave up has returned.
    struct Pending {
      std::mutex mutex;  // guards outcome
      Outcome outcome;
      std::atomic<bool> finished{false};
    };
    auto pending = std::make_shared<Pending>();
    auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), std::move(delegate));
    session
        ->dataTask(
            signedRequest,
            [pending](std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
              // Held while all results are stored. finished is set last, so a waiter that sees it
              // true finds the outcome complete.
              std::lock_guard lock(pending->mutex);
              pending->outcome.data = std::move(data);
              // The cast gives null both without a response and for one that is not HTTP, and
              // status then keeps its 0.
              if (auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response))
                pending->outcome.status = http->statusCode();
              pending->outcome.error = std::move(error);
              pending->finished = true;
            })
        ->resume();
    // Runs the main loop while waiting, so work queued there can proceed. The check is not fatal:
    // after a timeout the session is still closed and the outcome goes back with done false.
    EXPECT_TRUE(env->mainRunLoop().runUntil([&] { return pending->finished.load(); }, 20));
    // A session holds its delegate until it is invalidated, so this lets the delegate go once the
    // task has ended.
    session->finishTasksAndInvalidate();
    std::lock_guard lock(pending->mutex);
    Outcome outcome = pending->outcome;
    // Read under the same lock as the copy, so done and the copied results belong together even if
    // the completion arrives just after a timeout.
    outcome.done = pending->finished;
    return outcome;
  }

  std::shared_ptr<Environment> env;
  std::atomic<double> wallTime{0};
  // Declared after wallTime and so destroyed before it: the service's clock callback reads that
  // member through this.
  std::unique_ptr<standin::StandIn> service;
};

TEST_F(StandInClientTest, SignedRequestsPassTheServicesChecks) {
  const std::string token = service->issueToken("alice", "device-1", "session", 900);
  const auto& config = *AWSV4Info::shared();
  // The leading space, the slash and the quotes are characters that JSON writers or signers may
  // treat differently. A body signed in one form and sent in another would fail the signature
  // check.
  const JSON body{{"requestID", " " + config.dorvVer}, {"lang", "EN"}, {"note", "a/b \"quoted\""}};
  struct Case {
    const char* label;
    std::optional<URLRequest> signedRequest;
    const char* path;
  };
  // All three requests are signed before the first is sent. The password contains a colon, the
  // character that separates user from password in Basic credentials.
  const Case cases[] = {
      {"access token",
       ver2::signWithAccessToken(request("/test/echo", body), config.kSecret, config.kAccess, token, "cluster-1"),
       "/test/echo"},
      {"user credentials",
       ver2::signWithUserCredentials(request("/test/basic", body), config.kSecret, config.kAccess, "alice", "pa:ss"),
       "/test/basic"},
      {"without token, client UUID", ver2::signWithoutToken(request("/test/open", body), true), "/test/open"},
  };
  for (const auto& item : cases) {
    ASSERT_TRUE(item.signedRequest) << item.label;
    auto outcome = send(*item.signedRequest, std::make_shared<PinningSSLDelegate>());
    ASSERT_TRUE(outcome.done) << item.label;
    // The message is only built when the check fails, and then error holds a value, so the
    // dereference is not reached without one.
    ASSERT_FALSE(outcome.error) << item.label << ": " << outcome.error->localizedDescription;
    auto entry = service->last(item.path);
    ASSERT_TRUE(entry) << item.label;
    // Compared before the status, because the verdict says which check refused the request and a
    // status alone does not.
    EXPECT_EQ(entry->verdict, "ok") << item.label;
    EXPECT_EQ(outcome.status, 200) << item.label;
    auto reply = JSONSerialization::jsonObject(*outcome.data);
    ASSERT_TRUE(reply) << item.label;
    EXPECT_EQ((*reply)["error"], 0) << item.label;
  }
  // Sends the first case's request again without signing it anew, so this relies on the service
  // accepting the same signature twice.
  auto echoed =
      JSONSerialization::jsonObject(*send(*cases[0].signedRequest, std::make_shared<PinningSSLDelegate>()).data);
  EXPECT_EQ((*echoed)["echo"]["note"], "a/b \"quoted\"") << "the body arrives as written";
  EXPECT_EQ(service->last("/test/basic")->verdict, "ok");
}

TEST_F(StandInClientTest, TheListTheServiceWritesForTheDemoIsReadAsItIs) {
  // The demo runs the application on the list the service writes beside itself.
  const auto& config = service->config();
  // Replaces the list from SetUp before this test first asks for AWSV4Info::shared().
  ASSERT_TRUE(replaceResource("vexaapi.plist", config.vexaapiPlist(service->baseURL())));
  auto info = AWSV4Info::shared();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->link, service->baseURL());
  EXPECT_EQ(info->kAccess, config.accessKey);
  EXPECT_EQ(info->kSecret, config.secretKey);
  EXPECT_EQ(info->apiKey, config.apiKey);
  EXPECT_EQ(info->dorvVer, config.version);
  // Matching fields alone would not show that link, keys and version work together, so one signed
  // request is sent as well.
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "demo"}}), true);
  ASSERT_TRUE(signedRequest);
  auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
  EXPECT_EQ(outcome.status, 200);
  ASSERT_TRUE(service->last("/test/open"));
  EXPECT_EQ(service->last("/test/open")->verdict, "ok");
}

TEST_F(StandInClientTest, ALinkWrittenWithTrailingSlashesReachesTheService) {
  const auto& config = service->config();
  // Both the origin and the service path get an extra slash, so surplus slashes can appear in the
  // middle of the link as well as at its end.
  ASSERT_TRUE(replaceResource("vexaapi.plist",
                              plistXML(vexaapiEntries(service->origin() + "/", config.accessKey, config.secretKey,
                                                      config.apiKey, config.servicePath + "/", config.version))));
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
  ASSERT_TRUE(signedRequest);
  auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
  EXPECT_EQ(outcome.status, 200);
  ASSERT_TRUE(service->last());
  // last() without a path takes the newest entry whatever it is, so a request that went to a
  // different path shows as a readable mismatch.
  EXPECT_EQ(service->last()->path, "/test/open");
  EXPECT_EQ(service->last()->verdict, "ok");
}

TEST_F(StandInClientTest, AWrongSignatureIsRefusedByTheService) {
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
  ASSERT_TRUE(signedRequest);
  // Changed after signing. The new body is still valid JSON with a string requestID, so the field
  // checks have nothing to object to and only the signature can fail.
  signedRequest->setHTTPBody(dataFromString(R"({"requestID":"changed"})"));
  auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
  // The refusal is an ordinary HTTP answer: the connection itself succeeds, unlike in the
  // certificate tests, where an error is expected.
  EXPECT_EQ(outcome.status, 403);
  EXPECT_EQ(service->last("/test/open")->verdict, "signature does not match");
}

TEST_F(StandInClientTest, APinnedClientAcceptsOnlyTheGoodCertificate) {
  const TLSProfile profiles[] = {TLSProfile::good,    TLSProfile::otherCA,   TLSProfile::unknownCA,
                                 TLSProfile::expired, TLSProfile::wrongHost, TLSProfile::abortHandshake};
  // The system store trusts both of the stand-in's authorities: only the pin tells them apart.
  env->updateDevice([&](DeviceFacts& device) {
    device.systemTrustAnchors = {service->rootCertificateDER(), service->otherCACertificateDER()};
  });
  for (auto profile : profiles) {
    // Set before the send, since the certificate is presented during the handshake.
    service->setTLSProfile(profile);
    auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
    ASSERT_TRUE(signedRequest);
    auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
    // A handshake broken off by the server must still end in a completion, not in a wait that runs
    // out.
    ASSERT_TRUE(outcome.done) << standin::profileName(profile);
    if (profile == TLSProfile::good) {
      EXPECT_FALSE(outcome.error) << standin::profileName(profile);
      EXPECT_EQ(outcome.status, 200);
    } else {
      EXPECT_TRUE(outcome.error) << standin::profileName(profile);
      // A refused server must not get any reply data through to the caller alongside the error.
      EXPECT_FALSE(outcome.data) << standin::profileName(profile);
    }
  }
  // The same chain signed by the other authority passes the default trust, not the pin.
  service->setTLSProfile(TLSProfile::otherCA);
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
  EXPECT_FALSE(send(*signedRequest, nullptr).error) << "default trust";
}

// The chains a real service sends and those an attacker tries, served over real HTTPS: a chain
// counts when it reaches a pinned certificate (a root or an intermediate), checked up to it.
TEST_F(StandInClientTest, APinnedClientAcceptsAChainThatReachesAPinnedCertificate) {
  // Chooses which of the service's certificates is put into the bundle for a row.
  enum class Pin { root, intermediate };
  struct Case {
    TLSProfile profile;
    Pin pin;
    bool accepted;
  };
  // The accepted rows matter for the refused ones: if nothing could connect at all, every refusal
  // would pass for the wrong reason. The chain with an intermediate must be accepted whether the
  // pin is its root or the intermediate.
  const Case cases[] = {
      {TLSProfile::good, Pin::root, true},
      {TLSProfile::withIntermediate, Pin::root, true},
      {TLSProfile::withIntermediate, Pin::intermediate, true},
      {TLSProfile::good, Pin::intermediate, false},  // the root's own leaf is not under it
      {TLSProfile::rootAppended, Pin::root, false},
      {TLSProfile::sameNameOtherKey, Pin::root, false},
      {TLSProfile::selfSignedLeaf, Pin::root, false},
      {TLSProfile::notYetValid, Pin::root, false},
      {TLSProfile::clientAuthOnly, Pin::root, false},
      {TLSProfile::nonCAIssuer, Pin::root, false},
      {TLSProfile::expired, Pin::root, false},
      {TLSProfile::wrongHost, Pin::root, false},
      // What the phone refuses of a server though OpenSSL's defaults pass it.
      {TLSProfile::sha1Signed, Pin::root, false},
      {TLSProfile::weakRSAKey, Pin::root, false},
      {TLSProfile::noExtendedKeyUsage, Pin::root, false},
      {TLSProfile::overlongValidity, Pin::root, false},
  };
  for (const auto& c : cases) {
    // Names the pin too, because good and withIntermediate each appear twice.
    const std::string label =
        std::string(standin::profileName(c.profile)) + (c.pin == Pin::root ? ", root pinned" : ", intermediate pinned");
    // The whole folder goes first. SetUp stored the root under another file name, and left in
    // place it would stay pinned beside the new file, so the good profile would be accepted even
    // in the row that pins the intermediate.
    ASSERT_TRUE(BundleOverrides::removeResource("certificates"));
    ASSERT_TRUE(BundleOverrides::replaceResource(
        "certificates/stand-in.der",
        c.pin == Pin::root ? service->rootCertificateDER() : service->intermediateCertificateDER()));
    service->setTLSProfile(c.profile);
    auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
    ASSERT_TRUE(signedRequest);
    auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
    ASSERT_TRUE(outcome.done) << label;
    if (c.accepted) {
      EXPECT_FALSE(outcome.error) << label << ": " << outcome.error->localizedDescription;
      EXPECT_EQ(outcome.status, 200) << label;
    } else {
      // Only the presence of an error is checked, not its kind, so a row does not tell at which
      // step the chain was refused.
      EXPECT_TRUE(outcome.error) << label;
      EXPECT_FALSE(outcome.data) << label;
    }
  }

  // The system's store ends chains at its roots only: an intermediate there anchors nothing.
  env->updateDevice([&](DeviceFacts& device) { device.systemTrustAnchors = {service->intermediateCertificateDER()}; });
  service->setTLSProfile(TLSProfile::withIntermediate);
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
  // Sent without the pinning delegate, so the root that the last row left in the bundle has no say
  // here.
  EXPECT_TRUE(send(*signedRequest, nullptr).error) << "default trust";
}

TEST_F(StandInClientTest, NoPinnedCertificateRefusesEveryServer) {
  // Checked before the removal, so the empty list afterwards is known to come from it. It also
  // shows that the certificates are read from the bundle again and not kept from the first call.
  EXPECT_FALSE(PinningSSLDelegate::pinnedCertificates().empty());
  ASSERT_TRUE(BundleOverrides::removeResource("certificates"));
  EXPECT_TRUE(PinningSSLDelegate::pinnedCertificates().empty());
  auto signedRequest = ver2::signWithoutToken(request("/test/open", JSON{{"requestID", "r"}}), true);
  auto outcome = send(*signedRequest, std::make_shared<PinningSSLDelegate>());
  // An empty list must mean that nothing is accepted, not that there is nothing to check.
  EXPECT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.data);
}

}  // namespace

namespace {

TEST(PinningSSLDelegateTest, OtherChallengesGetTheDefaultHandling) {
  auto env = makeEnvironment();
  auto session = URLSession::shared();
  URLAuthenticationChallenge challenge(
      URLProtectionSpace("127.0.0.1", 443, "https", "NSURLAuthenticationMethodHTTPBasic", nullptr));
  // Starts empty, so a delegate that never answers fails the comparison.
  std::optional<URLSessionAuthChallengeDisposition> answer;
  // The answer is compared right after the call with no wait between, so the delegate has to call
  // the handler before it returns.
  PinningSSLDelegate().didReceiveChallenge(
      *session, challenge,
      [&](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential>) { answer = disposition; });
  EXPECT_EQ(answer, URLSessionAuthChallengeDisposition::performDefaultHandling);

  // Same host and port, but now the method asks about server trust while the chain is null. answer
  // still holds the default handling from above, so the cancellation can only come from this
  // second call.
  URLAuthenticationChallenge noChain(
      URLProtectionSpace("127.0.0.1", 443, "https", NSURLAuthenticationMethodServerTrust, nullptr));
  PinningSSLDelegate().didReceiveChallenge(
      *session, noChain,
      [&](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential>) { answer = disposition; });
  EXPECT_EQ(answer, URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge) << "no chain to check";
}

}  // namespace
