/*
 * Runs URL sessions against a local TLS service and checks error codes, delegate events, object
 * lifetimes and the bytes on the wire. A test usually starts a task through the fixture; its
 * completion fills a PendingOutcome on the session's delegate queue while the main thread turns
 * the run loop until the outcome or an event appears. Time-outs follow the environment's clock,
 * which tests advance by hand, so a request is first brought to a known point, often held by a
 * fault rule, and only then is time moved. Sessions, tasks and delegates hold each other, and
 * several tests check when these ties end.
 */
#include "platform/urlloading/URLSession.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/urlloading/DataContentsOfURL.h"
#include "platform/urlloading/URLError.h"
#include "platform/urlloading/URLLoadingSettings.h"
#include "service/SigV4.h"
#include "service/StandIn.h"
#include "service/TestCA.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::TLSProfile;

// What one completion handler received. A code of 0 means no error and a status of 0 means no HTTP
// response, so a default Outcome, with calls at 0, looks like neither a failure nor a reply; check
// calls before trusting the rest.
struct Outcome {
  std::optional<Data> data;
  std::shared_ptr<URLResponse> response;
  std::optional<NSError> error;
  int calls = 0;
  std::thread::id thread;
  int status() const {
    // The cast gives null both for a missing response and for one that is not HTTP, and either
    // ends as 0.
    auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
    return http ? http->statusCode() : 0;
  }
  int64_t code() const { return error ? error->code : 0; }
};

/// Filled on the delegate queue, read on main.
class PendingOutcome {
 public:
  // A second completion overwrites the values but still raises the count, which is how tests
  // notice a task that completes twice. Values and count change under one lock, so a reader that
  // sees the new count also sees the matching values.
  void set(std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
    std::lock_guard lock(mutex_);
    value_.data = std::move(data);
    value_.response = std::move(response);
    value_.error = std::move(error);
    value_.thread = std::this_thread::get_id();
    ++value_.calls;
  }
  int calls() const { return get().calls; }
  // Hands out a copy, so the caller can look at it without the lock while the delegate queue may
  // still write.
  Outcome get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;  // guards value_
  Outcome value_;
};

/// A delegate written for the test: pins the stand-in's root, or answers as told, and records
/// what reached it, in order, and on which thread.
class RecordingDelegate : public URLSessionDelegate {
 public:
  enum class Answer { pin, useCredential, performDefaultHandling, cancel, reject, never };

  explicit RecordingDelegate(Answer answer, Data pinnedRoot = {})
      : answer_(answer), pinnedRoot_(std::move(pinnedRoot)) {}

  void didReceiveChallenge(URLSession&, const URLAuthenticationChallenge& challenge,
                           URLSessionChallengeCompletion completion) override {
    record("challenge " + challenge.protectionSpace().host() + ":" +
           std::to_string(challenge.protectionSpace().port()));
    const SecTrustRef& trust = challenge.protectionSpace().serverTrust();
    switch (answer_) {
      case Answer::pin: {
        // Replacing the anchors is not enough: without the "only" call the system store would
        // count as well, and the otherCA profile, whose CA SetUp puts into that store, would pass
        // the pin instead of ending as cancelled.
        SecTrustSetAnchorCertificates(trust, {SecCertificateCreateWithData(pinnedRoot_)});
        SecTrustSetAnchorCertificatesOnly(trust, true);
        std::optional<NSError> error;
        if (SecTrustEvaluateWithError(trust, &error))
          completion(URLSessionAuthChallengeDisposition::useCredential, std::make_shared<URLCredential>(trust));
        else
          completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        break;
      }
      case Answer::useCredential:
        // Answers twice so that the first answer is seen to win: the unknownCA case expects code
        // 0, where a cancel that took effect would give NSURLErrorCancelled.
        completion(URLSessionAuthChallengeDisposition::useCredential, std::make_shared<URLCredential>(trust));
        completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);  // ignored
        break;
      case Answer::performDefaultHandling:
        completion(URLSessionAuthChallengeDisposition::performDefaultHandling, nullptr);
        break;
      case Answer::cancel:
        completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        break;
      case Answer::reject: completion(URLSessionAuthChallengeDisposition::rejectProtectionSpace, nullptr); break;
      // Keeping the completion without calling it leaves the challenge open, so the task can end
      // only by other means, such as its time-out.
      case Answer::never: pending_ = std::move(completion); break;
    }
  }
  void taskIsWaitingForConnectivity(URLSession&, URLSessionTask&) override { record("waiting"); }
  void didReceiveResponse(URLSession&, URLSessionDataTask&, const URLResponse&,
                          std::function<void(URLSessionResponseDisposition)> completion) override {
    // The body is held back until the completion is called with a disposition, so leaving out the
    // allow would stall the task after its "response" event.
    record("response");
    completion(URLSessionResponseDisposition::allow);
  }
  // Writes one event per piece with the size of that piece, so tests compare only the "data "
  // prefix where the size does not matter.
  void didReceiveData(URLSession&, URLSessionDataTask&, const Data& data) override {
    record("data " + std::to_string(data.size()));
  }
  void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<NSError>& error) override {
    record("complete " + std::to_string(error ? error->code : 0));
  }
  void didBecomeInvalidWithError(URLSession&, const std::optional<NSError>&) override { record("invalid"); }

  // Event and thread are pushed under the same lock, which keeps the two vectors equally long and
  // index i of one belonging to index i of the other.
  void record(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  Answer answer_;
  Data pinnedRoot_;
  URLSessionChallengeCompletion pending_;
  mutable std::mutex mutex_;  // guards events_ and threads_
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

class URLSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment = Environment::make();
    // A plain pointer, because a shared copy inside the service's clock would keep the environment
    // alive, and the tests that reset it to end the process state would no longer end anything.
    Environment* raw = environment.get();
    // The clock counts seconds from the reference date; adding the constant gives seconds since
    // 1970. The service thus shares the manual clock with the sessions, and advancing it moves
    // both sides together.
    service = standin::StandIn::start(standin::Config::forTests(
        [raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; }));
    ASSERT_TRUE(service);
    // The default store trusts the test root and the other CA; only the root is pinned.
    environment->updateDevice([&](DeviceFacts& device) {
      device.systemTrustAnchors = {service->rootCertificateDER(), service->otherCACertificateDER()};
    });
    // Echoes the body it was sent. It asks for no token but does type requestID as a string, so a
    // body with the number 5 there is refused with 403, which BodiesComeBackForEveryStatus uses.
    service->addRoute("/test/echo",
                      standin::Route{standin::TokenForm::none,
                                     "",
                                     standin::Presence::optional,
                                     {{"requestID", standin::JSONType::string}},
                                     [](standin::Call& call, standin::StandIn&) {
                                       return standin::Reply{200, standin::JSON{{"error", 0}, {"echo", call.body}}};
                                     }});
  }

  // Signs and sends the same string. The body must not be parsed and written again in between: the
  // escaped slash in the default body could come back as a plain one, and the signature over the
  // bytes would no longer match.
  URLRequest signedRequest(const std::string& body = R"({"requestID":"r-1","note":"a\/b"})",
                           const std::string& path = "/test/echo") {
    URLRequest request(*URL::make(service->baseURL() + path));
    request.setHTTPMethod("POST");
    request.setHTTPBody(Data(body.begin(), body.end()));
    for (auto& [name, value] : service->signedHeaders(path, body)) request.setValue(value, name);
    return request;
  }

  // Replaces the fixture's delegate on each call, so that member shows the events of the newest
  // pinned session only. The earlier session keeps working with the delegate it was given.
  std::shared_ptr<URLSession> pinnedSession(URLSessionConfiguration configuration = {}) {
    delegate = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::pin, service->rootCertificateDER());
    return URLSession::make(configuration, delegate);
  }

  /// Starts one task and gives a handle on its outcome.
  std::shared_ptr<PendingOutcome> start(const std::shared_ptr<URLSession>& session, URLRequest request,
                                        std::shared_ptr<URLSessionDataTask>* taskOut = nullptr) {
    // Shared by the handler and the caller, so a completion that arrives after the test stopped
    // looking still has somewhere to write.
    auto outcome = std::make_shared<PendingOutcome>();
    auto task = session->dataTask(std::move(request), [outcome](auto data, auto response, auto error) {
      outcome->set(std::move(data), std::move(response), std::move(error));
    });
    task->resume();
    if (taskOut) *taskOut = task;
    return outcome;
  }

  // Blocks by turning the main loop, up to the limit of 10, until the handler has run. If it does
  // not run in time, the expectation fails and an empty Outcome comes back, whose code of 0 must
  // not be read as success.
  Outcome run(const std::shared_ptr<URLSession>& session, URLRequest request) {
    auto outcome = start(session, std::move(request));
    EXPECT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
    return outcome->get();
  }

  // Waits until the service has parked the request. Tests call this before they move the clock or
  // cut the network, so that the event hits a request already sent and not one still connecting.
  bool waitUntilHeld(size_t count = 1) {
    return loop().runUntil([&] { return service->heldCount() >= count; }, 10);
  }

  RunLoop& loop() { return environment->mainRunLoop(); }
  Clock& clock() { return environment->clock(); }

  // Members are destroyed in reverse order, so the service goes before the environment whose clock
  // it reads through a plain pointer. Keep the environment declared first.
  std::shared_ptr<Environment> environment;
  std::unique_ptr<standin::StandIn> service;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(URLSessionTest, PinnedAndDefaultTrustPerCertificateProfile) {
  struct Case {
    TLSProfile profile;
    int64_t pinned;     // a session whose delegate pins the root
    int64_t byDefault;  // a session without delegate: the Environment's store and the host name
  };
  // In the pinned column a refused chain shows as NSURLErrorCancelled because the delegate itself
  // answers with cancel; without a delegate the trust check's own code comes through. An aborted
  // handshake ends before any chain can be judged, so both columns agree there.
  const Case cases[] = {
      {TLSProfile::good, 0, 0},
      {TLSProfile::otherCA, NSURLErrorCancelled, 0},
      {TLSProfile::unknownCA, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::expired, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::wrongHost, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::abortHandshake, NSURLErrorSecureConnectionFailed, NSURLErrorSecureConnectionFailed},
      // The phone's rules for a server, which OpenSSL's defaults do not hold.
      {TLSProfile::sha1Signed, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::weakRSAKey, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::noExtendedKeyUsage, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
      {TLSProfile::overlongValidity, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
  };
  auto pinned = pinnedSession();
  auto plain = URLSession::make(URLSessionConfiguration::defaultConfiguration());
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(standin::profileName(c.profile)));
    // Takes effect for connections made from here on. Were the pinned session to reuse a
    // connection from an earlier profile, it would skip the challenge and the results would no
    // longer belong to the row.
    service->setTLSProfile(c.profile);
    auto viaPin = run(pinned, signedRequest());
    EXPECT_EQ(viaPin.code(), c.pinned);
    if (c.pinned == 0) {
      EXPECT_EQ(viaPin.status(), 200);
    }
    EXPECT_EQ(run(plain, signedRequest()).code(), c.byDefault);
    EXPECT_EQ(run(URLSession::shared(), signedRequest()).code(), c.byDefault)
        << "the shared session trusts as a plain one";
  }
  // Ten profiles make ten pinned runs, and the aborted handshake raises no challenge, which leaves
  // nine. The plain and shared sessions do not report to this delegate.
  auto events = delegate->events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "challenge 127.0.0.1:" + std::to_string(service->port())), 9)
      << "one challenge per connection; none when the handshake aborts before the chain";
}

TEST_F(URLSessionTest, ChallengeDispositions) {
  struct Case {
    RecordingDelegate::Answer answer;
    TLSProfile profile;
    int64_t expected;
  };
  // A credential made from the trust overrides an unknown issuer but not a wrong host name, which
  // the first two rows show. Default handling behaves like a session without delegate, accepting
  // otherCA from the system store, and rejecting the protection space fails even a good
  // certificate with the untrusted code.
  const Case cases[] = {
      {RecordingDelegate::Answer::useCredential, TLSProfile::unknownCA, 0},
      {RecordingDelegate::Answer::useCredential, TLSProfile::wrongHost, NSURLErrorServerCertificateUntrusted},
      {RecordingDelegate::Answer::performDefaultHandling, TLSProfile::otherCA, 0},
      {RecordingDelegate::Answer::performDefaultHandling, TLSProfile::unknownCA, NSURLErrorServerCertificateUntrusted},
      {RecordingDelegate::Answer::cancel, TLSProfile::good, NSURLErrorCancelled},
      {RecordingDelegate::Answer::reject, TLSProfile::good, NSURLErrorServerCertificateUntrusted},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    service->setTLSProfile(c.profile);
    // No pinned root is passed, since none of these answers reads it.
    auto session = URLSession::make({}, std::make_shared<RecordingDelegate>(c.answer));
    EXPECT_EQ(run(session, signedRequest()).code(), c.expected);
  }
}

TEST_F(URLSessionTest, UnansweredChallengeTimesOutOnTheClock) {
  auto recorder = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::never);
  auto session = URLSession::make({}, recorder);
  auto outcome = start(session, signedRequest());
  // The recorded challenge proves that the task is waiting for its answer; only then does the
  // clock move, so the 59 + 1 seconds fall into that wait.
  ASSERT_TRUE(loop().runUntil([&] { return !recorder->events().empty(); }, 10));
  clock().advance(59);
  // The outcome is expected to stay empty here, so the loop turns for the short limit and gives a
  // completion that came too early the chance to show itself. The result is deliberately not
  // asserted; the count below decides.
  loop().runUntil([&] { return outcome->calls() > 0; }, 0.05);
  EXPECT_EQ(outcome->calls(), 0);
  clock().advance(1);
  ASSERT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
  EXPECT_EQ(outcome->get().code(), NSURLErrorTimedOut);
}

// The request time-out is the longest wait for bytes; an explicit one on the request replaces
// the configuration's; the resource time-out caps the task.
TEST_F(URLSessionTest, TimeOutsRunOnTheManualClock) {
  struct Case {
    const char* name;
    double forRequest, forResource;
    std::optional<double> onRequest;
    double firesAt;
  };
  // The expected moment is the smaller of the request time-out in force and the resource time-out.
  // In the bearer check the request's own 60 replaces the configured 10, but the resource limit of
  // 30 comes first; in the last row 20 replaces 60 and stays below 120.
  const Case cases[] = {
      {"default 60 s", 60, 7 * 24 * 3600, std::nullopt, 60},
      {"calls of 60/120 s", 60, 120, 60.0, 60},
      {"configuration's request time-out", 10, 30, std::nullopt, 10},
      {"bearer check: 10/30 s, request 60 s", 10, 30, 60.0, 30},
      {"explicit request time-out", 60, 120, 20.0, 20},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The held reply means that no bytes arrive, so the request time-out runs undisturbed. Each
    // row needs a rule of its own, since the previous one was used up by the previous request.
    service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, FaultAction::hold(), c.name});
    URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = c.forRequest;
    configuration.timeoutIntervalForResource = c.forResource;
    auto session = pinnedSession(configuration);
    auto request = signedRequest();
    if (c.onRequest) request.setTimeoutInterval(*c.onRequest);
    auto outcome = start(session, request);
    ASSERT_TRUE(waitUntilHeld());
    clock().advance(c.firesAt - 1);
    loop().runUntil([&] { return outcome->calls() > 0; }, 0.05);
    EXPECT_EQ(outcome->calls(), 0) << "still waiting a second before";
    clock().advance(1);
    ASSERT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
    EXPECT_EQ(outcome->get().code(), NSURLErrorTimedOut);
    // Releasing and then turning the loop with a predicate that stays false lets a reply to the
    // finished task come through. The count has to remain 1: a task completes once, even if its
    // answer turns up after the time-out.
    service->releaseHeld();  // the late reply finds nobody
    loop().runUntil([&] { return service->heldCount() == 0; }, 10);
    loop().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(outcome->calls(), 1);
  }
}

TEST_F(URLSessionTest, WaitingForConnectivityAndTheOfflineSwitch) {
  auto setReachable = [&](bool reachable) {
    environment->updateDevice([&](DeviceFacts& device) { device.networkReachable = reachable; });
  };
  setReachable(false);
  EXPECT_EQ(run(pinnedSession(), signedRequest()).code(), NSURLErrorNotConnectedToInternet)
      << "offline without waiting fails at once, though 127.0.0.1 would answer";
  // Shows that the failure was decided before anything was sent, rather than after an attempt to
  // connect.
  EXPECT_TRUE(service->requests().empty());

  URLSessionConfiguration waiting;
  waiting.waitsForConnectivity = true;
  waiting.timeoutIntervalForResource = 120;
  // This call also gives the fixture a fresh delegate, so the first event seen below belongs to
  // the waiting task.
  auto session = pinnedSession(waiting);
  auto outcome = start(session, signedRequest());
  ASSERT_TRUE(loop().runUntil([&] { return !delegate->events().empty(); }, 10));
  // A hundred seconds is past the 60 of the request time-out yet short of the resource limit of
  // 120, so a task that counted the wait against the former would fail here.
  clock().advance(100);  // waiting does not count against the request time-out
  loop().runUntil([&] { return outcome->calls() > 0; }, 0.05);
  EXPECT_EQ(outcome->calls(), 0);
  setReachable(true);
  ASSERT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
  EXPECT_EQ(outcome->get().status(), 200);
  auto events = delegate->events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "waiting"), 1);
  // The notice comes before the challenge, as no connection is tried until the network is back.
  EXPECT_EQ(events.front(), "waiting");

  setReachable(false);
  auto never = start(session, signedRequest());
  clock().advance(119);
  loop().runUntil([&] { return never->calls() > 0; }, 0.05);
  EXPECT_EQ(never->calls(), 0);
  clock().advance(1);
  ASSERT_TRUE(loop().runUntil([&] { return never->calls() > 0; }, 10));
  EXPECT_EQ(never->get().code(), NSURLErrorTimedOut) << "the resource time-out ends the wait";

  setReachable(true);
  // The request has to be parked at the service before the network goes away; a task started while
  // offline would end in NSURLErrorNotConnectedToInternet or wait, not lose a connection.
  service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, FaultAction::hold(), "hold"});
  auto lost = start(session, signedRequest());
  ASSERT_TRUE(waitUntilHeld());
  setReachable(false);
  ASSERT_TRUE(loop().runUntil([&] { return lost->calls() > 0; }, 10));
  EXPECT_EQ(lost->get().code(), NSURLErrorNetworkConnectionLost) << "going offline drops a running transfer";
  service->releaseHeld();
}

TEST_F(URLSessionTest, CancellationEndsTheTaskOnceWithCancelled) {
  service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, FaultAction::hold(), "hold"});
  auto session = pinnedSession();
  std::shared_ptr<URLSessionDataTask> task;
  auto outcome = start(session, signedRequest(), &task);
  ASSERT_TRUE(waitUntilHeld());
  // The second cancel hits a task already being cancelled and must not produce a second
  // completion, which the count checks after the late reply is released.
  task->cancel();
  task->cancel();
  ASSERT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
  EXPECT_EQ(outcome->get().code(), NSURLErrorCancelled);
  EXPECT_EQ(outcome->get().error->domain, NSURLErrorDomain);
  EXPECT_EQ(outcome->get().error->localizedDescription, "cancelled");
  EXPECT_EQ(task->state(), URLSessionTask::State::completed);
  service->releaseHeld();
  loop().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(outcome->calls(), 1);

  service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, FaultAction::hold(), "hold again"});
  auto running = start(session, signedRequest());
  ASSERT_TRUE(waitUntilHeld());
  session->invalidateAndCancel();
  ASSERT_TRUE(loop().runUntil([&] { return running->calls() > 0; }, 10));
  EXPECT_EQ(running->get().code(), NSURLErrorCancelled);
  // Reading back() needs at least one event, which the challenge of the first task guarantees. The
  // invalidation notice is expected last, after the running task was cancelled.
  ASSERT_TRUE(loop().runUntil([&] { return delegate->events().back() == "invalid"; }, 10));
  service->releaseHeld();
}

TEST_F(URLSessionTest, DelegateQueueOrderAndInvalidation) {
  auto session = pinnedSession();
  // Watches the delegate without holding it, so the end of the test can tell when the session has
  // let go.
  std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
  // This task has a completion handler, so its response, data and end go there and the delegate
  // records just its challenge. The next one has none and reports each of these steps to the
  // delegate.
  auto first = start(session, signedRequest());
  ASSERT_TRUE(loop().runUntil([&] { return first->calls() > 0; }, 10));
  auto task = session->dataTask(signedRequest());  // reports through the delegate
  task->resume();
  // Tasks already started may finish, while the one created afterwards is refused. The order of
  // these calls is the point of the test: moving the late start up would let it run normally.
  session->finishTasksAndInvalidate();
  auto late = start(session, signedRequest());
  ASSERT_TRUE(loop().runUntil(
      [&] {
        auto events = delegate->events();
        return !events.empty() && events.back() == "invalid";
      },
      10));
  ASSERT_TRUE(loop().runUntil([&] { return late->calls() > 0; }, 10));
  EXPECT_EQ(late->get().code(), NSURLErrorCancelled) << "a task on an invalidated session fails at once";

  std::string challenge = "challenge 127.0.0.1:" + std::to_string(service->port());
  auto events = delegate->events();
  // One challenge comes from each of the two tasks, since each opens its own connection, and the
  // response belongs to the second. After that follow the data, the end of the task and the
  // invalidation.
  std::vector<std::string> expected{challenge, challenge, "response"};
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3), expected);
  // Searching backwards from position 0 finds the text only at the very start, so this is a prefix
  // test that leaves the size open.
  EXPECT_EQ(events[3].rfind("data ", 0), 0u);
  EXPECT_EQ(events[4], "complete 0");
  EXPECT_EQ(events[5], "invalid");
  auto threads = delegate->threads();
  for (auto& thread : threads) EXPECT_EQ(thread, threads.front()) << "one serial delegate queue";
  EXPECT_NE(threads.front(), std::this_thread::get_id()) << "not the main thread";
  EXPECT_EQ(first->get().thread, threads.front()) << "completions run on the delegate queue too";

  // The test still holds the session at this point, so the delegate can disappear only if the
  // invalidated session itself drops its reference.
  delegate.reset();
  EXPECT_TRUE(loop().runUntil([&] { return weakDelegate.expired(); }, 10)) << "the delegate is let go";
}

/// Counts what arrives and cancels its task once more than `cap` bytes came.
class CappingDelegate : public URLSessionDataDelegate {
 public:
  explicit CappingDelegate(size_t cap) : cap_(cap) {}
  void didReceiveData(URLSession&, URLSessionDataTask& task, const Data& data) override {
    // Adds the piece before comparing, so the total always ends above the cap when the cancel
    // happens, and a cap equal to the body's size never triggers it.
    received += data.size();
    ++pieces;
    if (received > cap_) task.cancel();
  }
  void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<NSError>& error) override {
    // The code is stored before the flag. The main thread waits for the flag and then reads the
    // code, so the reverse order could show it a code that is not yet set.
    code = error ? error->code : 0;
    ended = true;
  }
  // Written on the delegate queue and read by the test on main, hence atomic.
  std::atomic<size_t> received{0}, pieces{0};
  std::atomic<int64_t> code{0};
  std::atomic<bool> ended{false};

 private:
  const size_t cap_;
};

TEST_F(URLSessionTest, ADelegateThatCancelsMidwayStopsTheTransfer) {
  // 8 MiB, or 8388608 bytes, is large enough to arrive in many pieces, so a cancel can fall in the
  // middle of the transfer.
  const size_t body = 8u << 20;
  service->addPage("/big", 200, "application/octet-stream", std::string(body, 'x'));
  const std::string address = "https://127.0.0.1:" + std::to_string(service->port()) + "/big";
  // The first cap, 65536 bytes, is passed early and cancels the task. The second equals the body,
  // which never exceeds it, so the same delegate sees the whole transfer.
  for (size_t cap : {size_t(64) << 10, body}) {
    SCOPED_TRACE(cap);
    auto capping = std::make_shared<CappingDelegate>(cap);
    auto session = URLSession::make({}, capping);  // default trust
    // Neither the task nor a handler is kept by the test: the session has to hold the running
    // task, and what arrives goes to the delegate.
    session->dataTask(URLRequest(*URL::make(address)))->resume();
    session->finishTasksAndInvalidate();
    ASSERT_TRUE(loop().runUntil([&] { return capping->ended.load(); }, 20));
    if (cap < body) {
      EXPECT_EQ(capping->code.load(), NSURLErrorCancelled);
      EXPECT_GT(capping->received.load(), cap);
      EXPECT_LT(capping->received.load(), size_t(1) << 20) << "nothing reaches the delegate after its cancel";
    } else {
      EXPECT_EQ(capping->code.load(), 0);
      EXPECT_EQ(capping->received.load(), body);
      EXPECT_GT(capping->pieces.load(), 1u) << "the body arrives in pieces";
    }
  }
}

TEST_F(URLSessionTest, ASessionItsCallerLetGoOfStillFinishesItsTask) {
  auto recorder = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::pin, service->rootCertificateDER());
  std::weak_ptr<URLSession> weakSession;
  std::shared_ptr<PendingOutcome> outcome;
  {
    auto session = URLSession::make({}, recorder);
    // From the end of this block the test has no strong reference left, so the session lives on
    // through its unfinished task alone. The invalidation lets it go once that task is done;
    // afterwards the weak pointer must expire.
    weakSession = session;
    outcome = start(session, signedRequest());
    session->finishTasksAndInvalidate();
  }
  ASSERT_TRUE(loop().runUntil([&] { return outcome->calls() > 0; }, 10));
  EXPECT_EQ(outcome->get().status(), 200);
  EXPECT_TRUE(loop().runUntil([&] { return weakSession.expired(); }, 10));
  EXPECT_EQ(recorder->events().back(), "invalid");
}

TEST_F(URLSessionTest, SessionsAreLetGoOnceInvalidatedOrWhenTheProcessStateEnds) {
  // Invalidated without ever running a task, with and without a delegate.
  for (bool withDelegate : {false, true}) {
    // With no task run, no challenge is answered, so the missing pinned root does not matter and
    // "invalid" is the sole event to expect.
    auto recorder = withDelegate ? std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::pin) : nullptr;
    std::weak_ptr<URLSession> weakSession;
    {
      auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), recorder);
      weakSession = session;
      session->finishTasksAndInvalidate();
    }
    EXPECT_TRUE(loop().runUntil([&] { return weakSession.expired(); }, 10)) << withDelegate;
    if (recorder) {
      EXPECT_EQ(recorder->events(), std::vector<std::string>{"invalid"});
    }
  }

  // The process state ends before the session's queued work runs, or while a task waits for a
  // held reply: nothing of either outlives it.
  service->addFault(FaultRule{"/test/echo", std::nullopt, nullptr, 1, FaultAction::hold(), "held"});
  std::weak_ptr<URLSession> invalidated, running;
  std::weak_ptr<URLSessionTask> runningTask;
  {
    auto second = pinnedSession();
    std::shared_ptr<URLSessionDataTask> task;
    // The outcome handle is dropped on purpose of the lifetime check: the weak pointers taken next
    // must not be kept valid by anything the test holds.
    start(second, signedRequest(), &task);
    runningTask = task;
    running = second;
  }
  ASSERT_TRUE(waitUntilHeld());
  // The fixture's delegate is released too, which leaves the running session and its held task to
  // be kept alive by the process state alone.
  delegate.reset();
  {
    auto first = URLSession::make(URLSessionConfiguration::defaultConfiguration());
    // The loop is not turned between this call and the reset below, so the invalidation may still
    // be queued when the state ends.
    first->finishTasksAndInvalidate();
    invalidated = first;
  }
  // The expiries are checked straight after the reset, without turning a loop. Ending the state
  // therefore has to release sessions and tasks before the reset returns, not at some later
  // moment.
  environment.reset();
  EXPECT_TRUE(invalidated.expired());
  EXPECT_TRUE(running.expired());
  EXPECT_TRUE(runningTask.expired());
  service->releaseHeld();

  // Most often the process state ends before the queue has run the last call at all.
  for (int round = 0; round < 20; ++round) {
    auto state = Environment::make();
    std::weak_ptr<URLSession> weakSession;
    {
      auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration());
      session->finishTasksAndInvalidate();
      weakSession = session;
    }
    // Whether the queue has already run the invalidation depends on thread timing, so twenty
    // rounds give different orders a chance to occur; the session must be gone in each.
    state.reset();
    EXPECT_TRUE(weakSession.expired()) << round;
  }
}

TEST_F(URLSessionTest, AClientThatKeepsItsOwnSessionIsLetGoWhenTheProcessStateEnds) {
  // The client is its session's delegate and keeps the session: each holds the other until the
  // session is invalidated, which this client never does. Its task has run to its end.
  struct Client : RecordingDelegate {
    using RecordingDelegate::RecordingDelegate;
    // Closes the ring: the session holds the client as its delegate and the client holds the
    // session. Leaving the block drops the local pointer but breaks nothing in the ring.
    std::shared_ptr<URLSession> session;
  };
  std::weak_ptr<Client> weakClient;
  std::weak_ptr<URLSession> weakSession;
  {
    auto client = std::make_shared<Client>(RecordingDelegate::Answer::pin, service->rootCertificateDER());
    client->session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), client);
    EXPECT_EQ(run(client->session, signedRequest()).status(), 200);
    weakClient = client;
    weakSession = client->session;
  }
  EXPECT_FALSE(weakClient.expired()) << "alive through its session while the process runs";
  environment.reset();
  EXPECT_TRUE(weakClient.expired());
  EXPECT_TRUE(weakSession.expired());

  // The same across a simulated restart: the old process's sessions are gone with it.
  environment = Environment::make();
  {
    auto client = std::make_shared<Client>(RecordingDelegate::Answer::pin, service->rootCertificateDER());
    client->session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), client);
    weakClient = client;
  }
  // Here the Environment object itself survives, so the release has to come from the restart and
  // not from its destruction.
  environment->restartProcess();
  EXPECT_TRUE(weakClient.expired());
}

TEST_F(URLSessionTest, BodiesComeBackForEveryStatus) {
  struct Case {
    const char* name;
    FaultAction action;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"500 with JSON", FaultAction::httpStatus(500, R"({"error":500,"errorDescription":"boom"})"), 500,
       R"({"error":500,"errorDescription":"boom"})"},
      {"503 with HTML", FaultAction::httpStatus(503, "<html>down</html>", "text/html"), 503, "<html>down</html>"},
      {"empty 200", FaultAction::raw(standin::RawBody::empty), 200, ""},
      {"non-JSON 200", FaultAction::raw(standin::RawBody::nonJSON), 200,
       "<html><body>Service Unavailable</body></html>"},
  };
  auto session = pinnedSession();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule replaces the route's normal answer for one request. None of these answers is an
    // error to the session: a 500 arrives with its status and body and without an NSError.
    service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, c.action, c.name});
    auto outcome = run(session, signedRequest());
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.status(), c.status);
    ASSERT_TRUE(outcome.data) << "an empty body is empty Data, not nothing";
    EXPECT_EQ(std::string(outcome.data->begin(), outcome.data->end()), c.body);
  }
  // The rules above are used up, so this request reaches the route, which refuses the number where
  // it wants a string. The refusal also arrives as an ordinary reply with a body.
  auto refused = run(session, signedRequest(R"({"requestID":5})"));
  EXPECT_EQ(refused.status(), 403);
  EXPECT_NE(std::string(refused.data->begin(), refused.data->end()).find("9400"), std::string::npos);
}

TEST_F(URLSessionTest, TransportFailuresMapToTheirCodes) {
  auto session = pinnedSession();
  // Three ways of breaking off an answer, all after the connection was made, and therefore one
  // common code.
  for (auto action : {FaultAction::drop(), FaultAction::truncate(), FaultAction::reset()}) {
    service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, action, "transport"});
    EXPECT_EQ(run(session, signedRequest()).code(), NSURLErrorNetworkConnectionLost);
  }
  EXPECT_EQ(run(session, URLRequest(*URL::make("ftp://127.0.0.1/file"))).code(), NSURLErrorUnsupportedURL);
  EXPECT_EQ(run(session, URLRequest(*URL::make("https:///nohost"))).code(), NSURLErrorBadURL);
  // The port is read while the service still runs. Stopping it then leaves an address on which
  // nobody listens, so this check has to stay last in the test.
  int port = service->port();
  service->stop();
  EXPECT_EQ(run(session, URLRequest(*URL::make("https://127.0.0.1:" + std::to_string(port) + "/"))).code(),
            NSURLErrorCannotConnectToHost);
}

TEST_F(URLSessionTest, WireCarriesTheHeadersAndBytesAsSet) {
  std::string body = R"({"requestID":"r-1","path":"a\/b","text":"xin ch\u00e0o"})";
  auto request = signedRequest(body);
  // Added after signing, so it also shows that an unsigned header does not upset the signature
  // check.
  request.setValue("v1", "X-Trace");
  auto outcome = run(pinnedSession(), request);
  EXPECT_EQ(outcome.status(), 200);
  auto entry = service->last("/test/echo");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->verdict, "ok") << "the signature over the exact bytes holds";
  EXPECT_EQ(entry->bodySHA256, standin::sha256Hex(body));
  EXPECT_EQ(entry->body, body);
  std::map<std::string, std::string> seen;
  for (auto& [name, value] : entry->headers) seen[name] = value;
  // Comparing the whole set catches a header too many as well as one that is missing.
  std::set<std::string> expectedNames{"Authorization", "Content-Length", "Content-Type", "Host",
                                      "X-Amz-Date",    "X-Api-key",      "X-Trace",      "X-Version-Dorv"};
  std::set<std::string> names;
  for (auto& [name, value] : seen) names.insert(name);
  EXPECT_EQ(names, expectedNames) << "no Accept, Accept-Encoding, Expect or User-Agent of our own";
  EXPECT_EQ(seen["Content-Length"], std::to_string(body.size()));
  EXPECT_EQ(seen["X-Trace"], "v1");
  EXPECT_EQ(seen["Content-Type"], "application/json");
}

// A TLS peer on 127.0.0.1 that keeps the head of the one request it reads, byte for byte, and
// answers 204. The stand-in's HTTP library drops a header of no value before anyone sees it, so
// whether one is on the wire shows only here.
class RawHeadPeer {
 public:
  // The thread starts in the body and not in the initialiser list because mutex_ and head_ are
  // declared after thread_ and would not exist yet.
  RawHeadPeer() : context_(SSL_CTX_new(TLS_server_method())), leaf_(standin::TestCA::selfSigned({})) {
    SSL_CTX_use_certificate(context_, leaf_->certificate());
    SSL_CTX_use_PrivateKey(context_, leaf_->key());
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is 0, so the system picks a free one, and getsockname writes it back
    // into the same structure. If one of the three calls fails, port_ keeps its 0, which the test
    // checks before using the peer.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~RawHeadPeer() {
    ::shutdown(listener_, SHUT_RDWR);  // ends a wait in accept
    // The thread uses both the listener and the context, so it has to end before either is
    // released. The shutdown above comes first, since otherwise the join would wait for a client
    // that may not come.
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
  }
  int port() const { return port_; }
  std::string head() {
    std::lock_guard lock(mutex_);
    return head_;
  }

 private:
  void serveOne() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    // Also taken when the destructor ends the wait without a client.
    if (connection < 0) return;
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) {
      std::string received;
      char buffer[4096];
      // One read need not deliver the whole head, so pieces are collected until the blank line
      // that closes it appears or the connection gives out.
      while (received.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        // The two extra characters keep the line end of the last header, so a search for
        // "\r\nName:\r\n" works for that one too. The head is stored before the reply is sent:
        // once the client has seen the 204, head() is complete.
        head_ = received.substr(0, received.find("\r\n\r\n") + 2);
      }
      const std::string reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
      SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(connection);
  }

  SSL_CTX* context_;
  std::unique_ptr<standin::CertifiedKey> leaf_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;  // guards head_
  std::string head_;
};

// A signed header of blanks (a cluster name of spaces) is signed as the empty value; libcurl
// would drop "name:   " from the request, so it goes as the empty header "name:".
TEST_F(URLSessionTest, AHeaderOfBlanksGoesAsTheEmptyValue) {
  RawHeadPeer peer;
  ASSERT_NE(peer.port(), 0);
  URLRequest request(*URL::make("https://127.0.0.1:" + std::to_string(peer.port()) + "/probe"));
  request.setValue("  \t ", "X-Cluster-Name");
  request.setValue("", "X-Empty");
  request.setValue("v1", "X-Trace");
  // The peer's certificate is self-signed, so default trust would refuse it; the delegate's
  // credential accepts it.
  auto session = URLSession::make({}, std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::useCredential));
  EXPECT_EQ(run(session, request).status(), 204);
  const std::string head = peer.head();
  // The line end directly after the colon is part of the pattern, so leftover blanks would fail
  // the check just as a dropped header would.
  EXPECT_NE(head.find("\r\nX-Cluster-Name:\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Trace: "), std::string::npos) << head;
}

TEST_F(URLSessionTest, MappedHostReachesTheStandInUnderItsOwnName) {
  // Only the address changes. The URL keeps "localhost", and default trust checks the certificate
  // against that name, so a 204 means that the name was not replaced along with the address.
  URLLoadingSettings::shared()->mapHost("localhost", "127.0.0.1");
  URLRequest request(*URL::make("https://localhost:" + std::to_string(service->port()) + "/probe"));
  service->addPage("/probe", 204, "text/plain", "");
  auto outcome = run(URLSession::make({}), request);
  EXPECT_EQ(outcome.status(), 204);
  ASSERT_TRUE(outcome.data);
  EXPECT_TRUE(outcome.data->empty());
}

TEST_F(URLSessionTest, ASeededOwnerMakesAPinnedRequestThroughAFaultIntoTheJournal) {
  // The owner and the device come first, as the token issued next refers to both.
  service->seedOwner(standin::OwnerSeed{"alice", "pw", "device-1", "vendor-1"});
  std::string token = service->issueToken("alice", "device-1", "session", 900);
  service->addRoute("/orders/list",
                    standin::Route{standin::TokenForm::bearer,
                                   "session",
                                   standin::Presence::optional,
                                   {{"requestID", standin::JSONType::string}, {"lang", standin::JSONType::string}},
                                   [](standin::Call& call, standin::StandIn&) {
                                     return standin::Reply{200, standin::JSON{{"error", 0},
                                                                              {"errorDescription", ""},
                                                                              {"owner", call.token->owner},
                                                                              {"orders", standin::JSON::array()}}};
                                   }});
  // Builds and signs a new request per call, with the bearer token among the input to the
  // signature, so the two runs differ only in the fault placed between them.
  auto request = [&] {
    std::string body = R"({"requestID":" 1.0-15.0-VENDOR","lang":"EN"})";
    URLRequest out(*URL::make(service->baseURL() + "/orders/list"));
    out.setHTTPMethod("POST");
    out.setHTTPBody(Data(body.begin(), body.end()));
    for (auto& [name, value] : service->signedHeaders("/orders/list", body, "Bearer " + token))
      out.setValue(value, name);
    return out;
  };
  auto session = pinnedSession();
  auto ok = run(session, request());
  ASSERT_EQ(ok.status(), 200);
  EXPECT_EQ(std::string(ok.data->begin(), ok.data->end()),
            R"({"error":0,"errorDescription":"","owner":"alice","orders":[]})");

  // This answers in place of the route, with an application error inside the body, so the session
  // sees an ordinary reply and the refusal has to be read from the JSON.
  service->addFault(
      FaultRule{"/orders/list", std::nullopt, {}, 1, FaultAction::reply(3208, "Token expired"), "expire"});
  auto refused = run(session, request());
  EXPECT_EQ(std::string(refused.data->begin(), refused.data->end()),
            R"({"error":3208,"errorDescription":"Token expired"})");

  // The faulted request is journaled too, under the name of its rule, which allows a test to tell
  // a planned refusal from a real one.
  auto journal = service->requests("/orders/list");
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].verdict, "ok");
  EXPECT_EQ(journal[1].fault, "expire");
  EXPECT_EQ(journal[1].profile, "good");
  for (auto& [name, value] : journal[1].headers) {
    // The journal stores this header with the token masked, so a test cannot compare the token
    // itself here.
    if (name == "X-Amz-Security-Token") {
      EXPECT_EQ(value, "Bearer <redacted>");
    }
  }
  EXPECT_TRUE(service->authFailures().empty());
  // A rule left over would mean that the request it was meant for never arrived.
  EXPECT_TRUE(service->unusedFaults().empty());
}

TEST_F(URLSessionTest, DataContentsOfURLReadsWithDefaultTrustAndACap) {
  service->addPage("/icon.png", 200, "image/png", "PNGDATA");
  auto url = *URL::make(service->origin() + "/icon.png");
  std::optional<NSError> error;
  auto bytes = dataWithContentsOfURL(url, &error);
  ASSERT_TRUE(bytes) << (error ? error->localizedDescription : "");
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "PNGDATA");

  // The page itself stays small; for one request this rule sends a body beyond the reader's limit,
  // which has to yield an error and no partial data.
  service->addFault(FaultRule{"/icon.png", std::nullopt, {}, 1, FaultAction::raw(standin::RawBody::huge), "huge"});
  EXPECT_FALSE(dataWithContentsOfURL(url, &error));
  EXPECT_EQ(error->code, NSURLErrorDataLengthExceedsMaximum);

  service->setTLSProfile(TLSProfile::unknownCA);
  EXPECT_FALSE(dataWithContentsOfURL(url, &error));
  EXPECT_EQ(error->code, NSURLErrorServerCertificateUntrusted);

  auto path = environment->containerPath() / "Documents" / "local.bin";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is read.
  std::ofstream(path) << "local";
  // A file URL needs no service and no trust: it still succeeds with the unknownCA profile set
  // above.
  auto local = dataWithContentsOfURL(URL::fileURL(path), &error);
  ASSERT_TRUE(local);
  EXPECT_EQ(std::string(local->begin(), local->end()), "local");
  EXPECT_FALSE(dataWithContentsOfURL(URL::fileURL(path.string() + ".missing"), &error));
}

}  // namespace
