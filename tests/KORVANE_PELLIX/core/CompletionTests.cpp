/*
 * Pins down the life of a completion, a callback meant to be answered once. Calling it runs the
 * body and releases it; destroying it uncalled leaves a "dropped" record in the log and the shared
 * ledger, and abandoning it ends it on purpose without one. Relays wrap one completion in another,
 * so answers, abandonment and drops must travel down the chain. The last tests cover racing
 * threads, the end of the process and the harness that turns a drop into a test failure.
 */
#include "KORVANE_PELLIX/core/Completion.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

#ifdef NDEBUG
// Tells the tests whether a second call aborts the process or is merely logged and recorded.
constexpr bool assertionsOn = false;
#else
constexpr bool assertionsOn = true;
#endif

Environment::Options containerAt(const std::filesystem::path& container) {
  Environment::Options options;
  options.container = container;
  return options;
}

bool logHolds(const std::string& text) { return logFileContents().find(text) != std::string::npos; }

// The environment is made before the ledger is fetched and, as members are destroyed in reverse,
// outlasts the fixture's hold on it.
class CompletionTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  std::shared_ptr<CompletionLedger> ledger = CompletionLedger::shared();
};

TEST_F(CompletionTest, RunsOnceAndLetsGoOfWhatItCapturedRightAfter) {
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> weak = captured;
  std::vector<std::pair<bool, std::string>> got;
  // The pointer is moved into the capture, so the body owns the sole strong reference. A copy
  // would keep the integer alive in this function and the expiry check below could not succeed.
  Completion<bool, std::string> completion("login", [&got, captured = std::move(captured)](bool ok, std::string text) {
    got.emplace_back(ok, std::move(text));
  });
  EXPECT_TRUE(completion.isPending());
  completion(true, "done");
  EXPECT_FALSE(completion.isPending());
  EXPECT_TRUE(weak.expired()) << "the body goes once it has run";
  EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{true, "done"}}));
  EXPECT_TRUE(ledger->dropped().empty());

  // No arguments, and a body that holds another completion: completions nest by moving.
  int inner = 0;
  Completion<> outer("outer",
                     [next = Completion<int>("inner", [&](int value) { inner = value; })]() mutable { next(7); });
  outer();
  EXPECT_EQ(inner, 7);
  EXPECT_TRUE(ledger->dropped().empty());
}

TEST_F(CompletionTest, ASecondCallIsLoggedAndIgnored) {
  // In this style the death test's child starts the test binary anew instead of continuing from a
  // fork, which is more robust when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int calls = 0;
  Completion<int> completion("reply", [&](int) { ++calls; });
  completion(1);
  // With assertions on, the second call happens in a child process that dies. With NDEBUG it runs
  // right here, which is why the log and ledger are checked in that build alone: a child's records
  // would not reach this process.
  EXPECT_DEBUG_DEATH(completion(2), "called twice");
  EXPECT_EQ(calls, 1);
  if (!assertionsOn) {
    EXPECT_TRUE(logHolds("completion called twice: reply"));
    EXPECT_EQ(ledger->calledTwice(), std::vector<std::string>{"reply"});
  }
}

TEST_F(CompletionTest, DroppedUncalledItSaysSoUnlessAbandonedOnPurpose) {
  {
    // Leaving the scope destroys it unanswered, which is what writes the record.
    Completion<int> forgotten("CertificateHelper.list", [](int) {});
  }
  EXPECT_TRUE(logHolds("completion dropped: CertificateHelper.list"));
  EXPECT_EQ(ledger->dropped(), std::vector<std::string>{"CertificateHelper.list"});

  {
    Completion<int> refused("LoginHelper.login", [](int) {});
    refused.abandon("transport failure: no completion");
    EXPECT_EQ(refused.abandonReason(), "transport failure: no completion");
    refused(1);  // after abandoning, a call is not a second call
  }
  {
    Completion<int> moved("moved", [](int) {});
    // Moving transfers the duty to answer, so a single call on the new owner settles both objects.
    Completion<int> owner = std::move(moved);
    owner(1);
  }  // the moved-from one has nothing left to drop
  {
    // A default-constructed completion has no body: calling it does nothing, and neither the call
    // nor its destruction is recorded.
    Completion<int> empty;
    empty(1);
  }
  EXPECT_EQ(ledger->dropped(), std::vector<std::string>{"CertificateHelper.list"});
  EXPECT_TRUE(ledger->calledTwice().empty());

  // Assigning over a pending completion drops the one it replaces.
  Completion<int> slot("first", [](int) {});
  slot = Completion<int>("second", [](int) {});
  // Answering the replacement keeps it off the record, so "first" is the one new entry.
  slot(2);
  EXPECT_EQ(ledger->dropped(), (std::vector<std::string>{"CertificateHelper.list", "first"}));
}

TEST_F(CompletionTest, ARelayHandsItsOutcomeOnAndAnAbandonmentToo) {
  std::vector<std::pair<bool, std::string>> got;
  auto target = [&](const std::string& label) {
    return Completion<bool, std::string>(label, [&got](bool ok, std::string text) { got.emplace_back(ok, text); });
  };
  // Adapts an answer of one shape to another: code 0 becomes true, any other code false, and the
  // text passes through.
  auto byCode = [](Completion<bool, std::string>& done, int64_t code, std::string text) { done(code == 0, text); };

  relay<int64_t, std::string>("code", target("answered"), byCode)(0, "done");
  EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{true, "done"}}));

  // Relays nest; abandoning the outermost lets every one go without a dropped line.
  auto inner = relay<int64_t, std::string>("code", target("refused"), byCode);
  // An answer n would pass as (n, "n") to the inner relay and from there to the target. Abandoning
  // takes the same route without running the adapters, so the list keeps its one earlier entry.
  auto outer = relay<int>("count", std::move(inner), [](auto& next, int n) { next(n, "n"); });
  outer.abandon("transport failure");
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(ledger->dropped().empty());

  // A relay dropped uncalled drops its target as well: both are on record.
  { auto forgotten = relay<int64_t, std::string>("relay", target("target"), byCode); }
  // The order is part of the check: the relay's own drop is recorded before that of the target it
  // holds.
  EXPECT_EQ(ledger->dropped(), (std::vector<std::string>{"relay", "target"}));
  ledger->clear();
}

// Three contenders settle the same completion: two queued blocks abandon it while the test thread
// calls it. Whichever comes first decides, so the body runs once or not at all, and the late ones
// must not be recorded as second calls.
TEST_F(CompletionTest, CallsRacingFromTwoThreadsRunTheBodyOnce) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> calls{0};
    auto completion = std::make_shared<Completion<>>("race", [&] { ++calls; });
    std::atomic<int> done{0};
    for (int n = 0; n < 2; ++n)
      DispatchQueue::global().async([completion, &done] {
        completion->abandon("the other thread may win");
        ++done;
      });
    (*completion)();
    // The blocks hold the completion by shared pointer but the counter by reference, so the round
    // must not end before both have finished with it.
    ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return done.load() == 2; }));
    EXPECT_LE(calls.load(), 1);
  }
  EXPECT_TRUE(ledger->calledTwice().empty());
}

// Uses no fixture, because the test itself must decide when the environment ends.
TEST(CompletionShutdownTest, ACallStillInFlightWhenTheProcessEndsIsLetGoNotDropped) {
  // The run's container outlives it, so its log can be read once the process state is gone.
  auto container = std::filesystem::temp_directory_path() / ("kp-completion-shutdown-" + std::to_string(::getpid()));
  std::filesystem::remove_all(container);
  std::string label = "CertificateHelper.list";
  auto abandoned = std::make_shared<std::string>();
  {
    auto environment = Environment::make(containerAt(container));
    log("first line", LogLevel::info);
    // A body may be an object with its own abandon(), which receives the reason. It is stored
    // through a shared pointer so that it can still be read after the environment is gone.
    struct Inner {
      std::shared_ptr<std::string> reason;
      void operator()(int) {}
      void abandon(std::string_view why) { *reason = why; }
    };
    // Queued for the main loop, which never runs again: what an answer still on its way looks like.
    auto inFlight = std::make_shared<Completion<int>>(relay<int>(
        label, Completion<int>(label + ".inner", Inner{abandoned}), [](auto& inner, int value) { inner(value); }));
    DispatchQueue::main().async([inFlight] { (*inFlight)(1); });
    // Leaves the queued block as the sole owner, so the completion's fate depends on what happens
    // to the queue when the environment is torn down.
    inFlight.reset();
  }
  EXPECT_EQ(*abandoned, "shutdown") << "a relay hands the reason on";
  // A second environment on the same container makes the first one's log readable again.
  auto environment = Environment::make(containerAt(container));
  const std::string logged = logFileContents();
  EXPECT_EQ(logged.find("completion dropped"), std::string::npos) << logged;
  EXPECT_NE(logged.find("completion abandoned: " + label + ": shutdown"), std::string::npos) << logged;
  environment.reset();
  std::filesystem::remove_all(container);
}

TEST(CompletionHarnessTest, ADroppedCompletionFailsTheTest) {
  // The completion is declared after the harness and therefore destroyed first, so its drop is
  // already on record when the harness goes. The macro demands exactly one non-fatal failure with
  // this text from the block.
  EXPECT_NONFATAL_FAILURE(
      {
        AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
        Completion<int> forgotten("OrderHelper.info", [](int) {});
      },
      "completion dropped: OrderHelper.info");
}

}  // namespace
