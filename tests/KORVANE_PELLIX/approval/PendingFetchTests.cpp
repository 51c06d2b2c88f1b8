#include "KORVANE_PELLIX/approval/API.h"

#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

namespace {

using standin::FaultAction;
using Answers = Calls<bool, JSON>;

/// An activated device whose scene delegate is the application's; the home screen is shown by
/// the case, once the stand-in holds the requests it needs.
class PendingFetchTest : public TransactionViewTest {
 protected:
  std::shared_ptr<UIViewController> firstScreen() override { return UIViewController::make<UIViewController>(); }

  /// A request confirmed by a tap, made a second after the one before so the list keeps their
  /// order, whose list entry carries `entry`'s members.
  std::string tapRequest(const JSON& entry = JSON::object()) {
    harness.advance(1.0);
    const auto id = signRequest("TAP", twoDigests());
    // The members are merged over the stored details key by key and the whole object is written
    // back, so fields that `entry` does not name keep their values.
    if (!entry.empty()) {
      auto details = harness.service().pendingRequest(id)->details;
      for (auto it = entry.begin(); it != entry.end(); ++it) details[it.key()] = it.value();
      harness.service().database().execute("UPDATE requests SET details = ? WHERE id = ?", {details.dump(), id});
    }
    return id;
  }

  std::shared_ptr<HomeController> showHome() {
    home = UIViewController::make<HomeController>();
    harness.show(home);
    return home;
  }

  /// The approval screen home presents once its request is laid out.
  std::shared_ptr<TransactionView> approvalOnHome() {
    // The wait's own result is dropped: null comes back when home presents no approval screen, so
    // callers assert on the pointer. The valid timer is part of the condition because a screen
    // already presented may still be waiting for its layout.
    std::shared_ptr<TransactionView> shown;
    harness.runUntil([&] {
      shown = std::dynamic_pointer_cast<TransactionView>(home->presentedViewController());
      return shown && shown->timer.isValid();
    });
    harness.driver().runUntilIdle();
    return shown;
  }

  // settle also holds for a fetch that ends without calling its completion, so zero answers is a
  // result a case can expect. Check count() before reading first().
  std::shared_ptr<Answers> fetch() {
    auto answers = std::make_shared<Answers>();
    API::shared()->fetchPendingRequests(screen, recorder(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
};

TEST_F(PendingFetchTest, HomeOpensTheFirstListedRequestAndAfterItsConfirmationTheNext) {
  const auto first = tapRequest();
  // Its entry names it first in an array of two.
  const auto details = harness.service().pendingRequest(first)->details;
  JSON entry = details;
  entry["transactionID"] = JSON::array({first, "T-not-a-request"});
  harness.service().database().execute("UPDATE requests SET details = ? WHERE id = ?", {entry.dump(), first});
  const auto second = tapRequest();
  // Both values are set to something the fetch must change: the count goes from 7 to the 2 listed
  // requests, and the "typeLoad" entry is removed.
  UserDefaults::standard().set("1", "typeLoad");
  pendingRequestCount() = 7;
  showHome();
  auto approval = approvalOnHome();
  ASSERT_TRUE(approval) << harness.driver().dumpControllers();
  EXPECT_EQ(approval->transactionID, first) << "the first element of the array";
  EXPECT_FALSE(approval->presentedViewController()) << "only one approval screen";
  EXPECT_EQ(pendingRequestCount().load(), 2);
  EXPECT_FALSE(UserDefaults::standard().object("typeLoad"));

  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(first), "CONFIRMED");
  // Taken before the clock moves, so that the fetch home makes when the approval screen closes
  // falls into the difference.
  const size_t lists = sent("/requests/list");
  harness.advance(2.0);
  EXPECT_FALSE(isPresented(approval));
  auto next = approvalOnHome();
  ASSERT_TRUE(next) << harness.driver().dumpControllers();
  EXPECT_EQ(sent("/requests/list"), lists + 1) << "home fetched again";
  EXPECT_EQ(next->transactionID, second);
}

TEST_F(PendingFetchTest, AnEntryWithAnEmptyArrayIsSkippedAndAnEmptyListAsksForTheMessagesOnce) {
  // Made first and therefore listed ahead of `plain`; seeing `plain` on the approval screen shows
  // that the entry without an identifier was passed over and did not end the search.
  tapRequest({{"transactionID", JSON::array()}});
  const auto plain = tapRequest();
  showHome();
  auto approval = approvalOnHome();
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->transactionID, plain);
  // Closed without an answer, so that home presents nothing when the second fetch is started by
  // hand further down.
  approval->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();

  // The stand-in has no request left for the owner.
  for (const auto& request : harness.service().database().query("SELECT id FROM requests"))
    harness.service().settleRequest(std::get<std::string>(request[0]), "CANCELLED");
  pendingRequestCount() = 4;
  const size_t messages = sent("/messages/list");
  home->fetchRequestsOrOpenTransaction();
  // The wait ends at the first message call; the extra second after it gives a repeated call time
  // to show up in the exact count.
  ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") > messages; }));
  harness.advance(1.0);
  EXPECT_EQ(sent("/messages/list"), messages + 1) << "asked once";
  EXPECT_EQ(pendingRequestCount().load(), 0);
  EXPECT_FALSE(home->presentedViewController());
  EXPECT_FALSE(home->view()->viewWithTag(kSpinnerOverlayTag));
}

TEST_F(PendingFetchTest, EveryReadableReplyReachesTheCompletionOnceAndItsCodeActs) {
  // Code 0: answered on the session's queue with the reply.
  auto answers = fetch();
  // An assertion rather than an expectation, because the lines after it read first(), which needs
  // a recorded answer.
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_TRUE(std::get<0>(answers->first()));
  EXPECT_EQ(integerField(std::get<1>(answers->first()), "error"), 0);
  EXPECT_FALSE(answers->firstOnMain());

  // Another code: the service's text as a toast, and the reply still answered.
  fault("/requests/list", FaultAction::reply(3214, "Not now"));
  answers = fetch();
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(integerField(std::get<1>(answers->first()), "error"), 3214);
  // The completion runs off the main queue, so main is drained before the toast is looked for.
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(), "Not now");
  EXPECT_FALSE(spinnerShown());

  // A reply without a text description, or no JSON at all: nothing.
  for (auto action :
       {FaultAction::httpStatus(200, R"({"error":0,"requests":[]})"), FaultAction::raw(standin::RawBody::nonJSON)}) {
    fault("/requests/list", action);
    answers = fetch();
    // fetch has already waited for the call to settle, so zero means that the completion was left
    // out, not that it is late.
    EXPECT_EQ(answers->count(), 0u);
  }

  // A dropped connection: (false, {}) on main, then the server-failure toast.
  fault("/requests/list", FaultAction::reset());
  answers = fetch();
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_FALSE(std::get<0>(answers->first()));
  EXPECT_TRUE(std::get<1>(answers->first()).empty());
  EXPECT_TRUE(answers->firstOnMain());
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
  EXPECT_FALSE(spinnerShown());
}

TEST_F(PendingFetchTest, ARefusedTokenRenewsOnceAndFetchesAgainAnEndedActivationGoesToTheStart) {
  fault("/requests/list", FaultAction::reply(3000, "The session has ended"));
  const size_t logins = sent("/login");
  // Two list calls are expected from here: the one refused with 3000 and the one repeated after
  // the single login. The fault meets the first of them only, or the repeat would be refused as
  // well.
  const size_t lists = sent("/requests/list");
  auto answers = fetch();
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(integerField(std::get<1>(answers->first()), "error"), 3000);
  ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") == lists + 2; }));
  // A further second on the clock, so that a third list call or a second login would be counted.
  harness.advance(1.0);
  EXPECT_EQ(sent("/login"), logins + 1);
  EXPECT_EQ(sent("/requests/list"), lists + 2) << "one fetch after the renewal";

  fault("/requests/list", FaultAction::reply(3212, "Another device has been activated"));
  answers = fetch();
  EXPECT_EQ(answers->count(), 1u);
  ASSERT_TRUE(harness.runUntil(
      [&] { return std::dynamic_pointer_cast<NewMainController>(harness.driver().topViewController()) != nullptr; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(harness.driver().topViewController()), "Another device has been activated");
  // Going to the start screen is not enough: the stored activation flag has to be cleared too.
  EXPECT_FALSE(UserDefaults::standard().boolValue("deviceActivated"));
}

TEST_F(PendingFetchTest, TheProbeAnswersOnceTrueOnlyForASuccessStatus) {
  struct Case {
    const char* label;
    int status;  // 0: nobody listens
    bool reachable;
  };
  const Case cases[] = {{"200", 200, true}, {"204", 204, true}, {"404", 404, false}, {"refused", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string url = "https://localhost:1/";
    if (c.status) {
      harness.service().addPage("/", c.status, "text/plain", "");
      url = harness.service().origin() + "/";
    }
    auto answers = std::make_shared<Calls<bool>>();
    API::checkServerReachable(url, recorder(answers));
    ASSERT_TRUE(settle(answers));
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_EQ(std::get<0>(answers->first()), c.reachable);
  }
  auto answers = std::make_shared<Calls<bool>>();
  API::checkServerReachable("", recorder(answers));
  // There is no settle before this count, so the answer must have been given before
  // checkServerReachable returned.
  ASSERT_EQ(answers->count(), 1u) << "no URL: at once";
  EXPECT_FALSE(std::get<0>(answers->first()));
}

TEST_F(PendingFetchTest, TheFaceCheckAnswersOnceWithTheTokenOrNothing) {
  auto backend = VerikoBackend::shared();
  // Registered under the same number that `check` passes to authenticateFace, so the backend has a
  // person to match.
  backend->addIdentity({"079012345678", "", "", "", "", "subject-g"});
  auto check = [&] {
    auto answers = std::make_shared<Calls<bool, std::string>>();
    API::authenticateFace("079012345678", screen, recorder(answers));
    // Idle first, so that the face session is under way before the clock jumps; the 3 seconds then
    // let it run to its end.
    harness.driver().runUntilIdle();
    harness.advance(3.0);  // the person's face session
    EXPECT_TRUE(settle(answers));
    return answers;
  };

  auto matched = check();
  ASSERT_EQ(matched->count(), 1u);
  EXPECT_TRUE(std::get<0>(matched->first()));
  // The token is checked against the backend's public key, so a text that is merely not empty does
  // not pass.
  EXPECT_TRUE(verifyEvidenceToken(std::get<1>(matched->first()), backend->evidencePublicKeyPEM()));
  EXPECT_EQ(ICAOConfiguration::shared()->tittleScanFaceViewController(),
            localizedText("text.authenticate.navigation.title"));

  // Log lines are compared as a difference, which keeps lines written earlier in the case out of
  // the count.
  const size_t errors = logLinesWith("[ERROR]");
  backend->setFaceOutcome({.error = VERIKOError::FACE_MATCHING_FAIL});
  auto failed = check();
  ASSERT_EQ(failed->count(), 1u);
  EXPECT_EQ(failed->first(), std::make_tuple(false, std::string()));
  EXPECT_EQ(logLinesWith("[ERROR]"), errors + 1);

  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  auto offline = check();
  ASSERT_EQ(offline->count(), 1u);
  EXPECT_EQ(offline->first(), std::make_tuple(false, std::string()));
  // A failed match and a missing network give the same pair of false and an empty text; the toast
  // is what tells the offline case apart.
  EXPECT_EQ(toastText(), localizedText("result.interet.not.available"));
}

}  // namespace
