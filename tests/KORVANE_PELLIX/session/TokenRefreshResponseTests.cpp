/*
 * Feeds token refresh replies to the function that routes them and checks where the app ends up:
 * the continuation runs, the login screen opens, the start screen opens, or nothing happens. The
 * first test goes through a table of replies, each with its own harness and host screen. The
 * second calls from a background queue and checks that the continuation runs on main, behind work
 * that was queued there earlier.
 */
#include "KORVANE_PELLIX/session/TokenRefreshResponse.h"

#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace {

// The outcomes exclude each other, and the checks in the loop test every one of them for each row,
// so a reply that both resumes and opens a screen fails.
enum class Outcome { nothing, resumed, login, start };

TEST(TokenRefreshResponseTest, RoutesTheReplyByItsIntegerCode) {
  struct Case {
    std::optional<std::string> reply;
    Outcome outcome;
    std::string startMessage = "";
  };
  // Code 0 counts only as an integer member of a top-level object: "0" as text, true, 0.5 and an
  // object inside an array all do nothing. Codes 3208 to 3210 open the login and 3211 to 3213 the
  // start screen, while the neighbour 3214 is ignored. The row of 1048576 opening brackets checks
  // that extreme nesting is turned down without exhausting the stack.
  const Case cases[] = {
      {R"({"error":0})", Outcome::resumed},
      {R"({"error":"0"})", Outcome::nothing},
      {R"({"error":true})", Outcome::nothing},
      {R"({"error":0.5})", Outcome::nothing},
      {R"([{"error":0}])", Outcome::nothing},
      {"0", Outcome::nothing},
      {R"({"error":3209,"errorDescription":"x"})", Outcome::login},
      {R"({"error":3208})", Outcome::login},
      {R"({"error":3210})", Outcome::login},
      {R"({"error":3212})", Outcome::start, ""},
      {R"({"error":3211,"errorDescription":"Back to the start"})", Outcome::start, "Back to the start"},
      {R"({"error":3213,"errorDescription":7})", Outcome::start, ""},
      {R"({"error":3000})", Outcome::nothing},
      {R"({"error":3214})", Outcome::nothing},
      {"refreshTokenIsExpired", Outcome::nothing},
      {std::string(1 << 20, '['), Outcome::nothing},
      {std::nullopt, Outcome::nothing},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters because one reply is a mebibyte long.
    SCOPED_TRACE(c.reply ? c.reply->substr(0, 60) : "no reply");
    // A harness for each row keeps the screens and toasts of one reply out of the next.
    AppHarness harness(offlineHarness());
    auto host = showHost(harness);
    auto resumed = std::make_shared<int>(0);
    std::optional<Data> bytes;
    if (c.reply) bytes = Data(c.reply->begin(), c.reply->end());
    handleTokenRefreshResponse(bytes, Completion<>("continuation", [resumed] { ++*resumed; }), "credentials_approve",
                               host);
    harness.driver().runUntilIdle();
    auto top = harness.driver().topViewController();
    // Comparing the count with 1 also catches a continuation that runs twice.
    EXPECT_EQ(*resumed, c.outcome == Outcome::resumed ? 1 : 0);
    auto login = std::dynamic_pointer_cast<userLoginViewController>(top);
    EXPECT_EQ(bool(login), c.outcome == Outcome::login);
    if (login) {
      EXPECT_EQ(login->loginFrom, "credentials_approve");
      EXPECT_FALSE(currentToast(*login->view())) << "the description is not shown";
    }
    auto start = std::dynamic_pointer_cast<NewMainController>(top);
    EXPECT_EQ(bool(start), c.outcome == Outcome::start);
    if (start) {
      auto toast = currentToast(*start->view());
      // This holds for rows without a usable description too: 3212 has none and 3213 has a number,
      // yet a toast must be there.
      ASSERT_TRUE(toast) << "the start screen shows the description";
      if (!c.startMessage.empty()) {
        harness.driver().advance(HRToastConfig{}.HRToastFadeDuration);  // faded in
        EXPECT_TRUE(harness.driver().findText(c.startMessage));
      }
    }
    if (c.outcome == Outcome::nothing) {
      EXPECT_EQ(top, host);
    }
  }
}

TEST(TokenRefreshResponseTest, TheContinuationRunsOnceOnMainAfterWorkQueuedBeforeTheCall) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto order = std::make_shared<std::vector<std::string>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // As the re-login does it: on the session's queue, the token's store queued first.
  DispatchQueue::global().async([host, order, done] {
    // The main queue runs its blocks in order, so this one precedes whatever the handler queues
    // there afterwards.
    DispatchQueue::main().async([order] { order->push_back("token stored"); });
    const std::string reply = R"({"error":0,"accessToken":"new"})";
    handleTokenRefreshResponse(
        Data(reply.begin(), reply.end()),
        Completion<>("continuation",
                     [order] { order->push_back(Thread::isMainThread() ? "resumed on main" : "resumed off main"); }),
        "orders_info", host);
    done->store(true);
  });
  // Waiting for the flag as well makes sure the background block has got past the call before the
  // test goes on.
  ASSERT_TRUE(harness.runUntil([&] { return done->load() && order->size() == 2; }));
  // One more run to idle gives a second continuation the chance to show up in the list.
  harness.driver().runUntilIdle();
  EXPECT_EQ(*order, (std::vector<std::string>{"token stored", "resumed on main"}));
}

}  // namespace
