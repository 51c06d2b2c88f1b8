/*
 * Runs the message list and request list fetches against the harness's service and follows each
 * outcome to the answer, the toast, the spinner and the screen on top. The two differ in how they
 * answer: the message list answers off the main queue and before its code is routed, while the
 * request list answers on main and only for code 0. Refused tokens, an expired refresh token and
 * an ended activation lead to the same places for both, so those tests loop over the two lists.
 * Each round has to clear its screens or toasts before the next.
 */
#include "KORVANE_PELLIX/approval/InboxMessage.h"

#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/approval/ListModels.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

namespace {

using standin::FaultAction;

// Lets one test body cover both lists: the enum selects the endpoint, the key and the fetch to
// call.
class InboxMessageTest : public ApprovalTest {
 protected:
  using Answers = Calls<bool, JSON>;
  enum class List { messages, requests };

  static const char* path(List list) { return list == List::messages ? "/messages/list" : "/requests/list"; }
  // The tag that the lock screen and the login screen carry, in typeSercurity and loginFrom, to
  // tell which list led to them.
  static const char* key(List list) { return list == List::messages ? "inbox_message_list" : "inbox_request_list"; }

  // An answer is not guaranteed: offline, after an unreadable reply, or for a request list with a
  // nonzero code, the count stays 0.
  std::shared_ptr<Answers> fetch(List list) {
    auto answers = std::make_shared<Answers>();
    if (list == List::messages)
      InboxMessage::shared()->fetchMessageList(screen, recorder(answers));
    else
      InboxMessage::shared()->fetchRequestList(screen, recorder(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }

  size_t sent(const std::string& at) { return harness.service().requests(at).size(); }

  template <class Screen>
  std::shared_ptr<Screen> presented() {
    // Gives null when another kind of screen is on top, so it can serve as the condition of a
    // wait.
    return std::dynamic_pointer_cast<Screen>(harness.driver().topViewController());
  }
};

TEST_F(InboxMessageTest, OfflineNothingIsSentAndNoAnswerComes) {
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    EXPECT_EQ(fetch(list)->count(), 0u);
    EXPECT_EQ(sent(path(list)), 0u);
  }
  EXPECT_EQ(toastText(), localizedText("result.interet.not.available")) << "the request list's spinner says so";
}

TEST_F(InboxMessageTest, AnEmptyMessageListIsAnsweredOnceOnTheSessionQueueWithNothingShown) {
  // With a stored message that belongs to someone else, the empty list shows filtering by owner
  // and not merely an empty store.
  standin::addMessage(harness.service(), "someone.else", {{"type", "INFO"}});
  auto answers = fetch(List::messages);
  ASSERT_EQ(answers->count(), 1u);
  auto [success, reply] = answers->first();
  EXPECT_TRUE(success);
  EXPECT_FALSE(answers->firstOnMain());
  EXPECT_EQ(integerField(reply, "error"), 0);
  EXPECT_EQ(reply["messages"], JSON::array()) << "another owner's message is not listed";
  EXPECT_FALSE(toastText());

  auto entry = harness.service().last("/messages/list");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->parsedBody.size(), 2u) << "exactly requestID and lang";
  // The message list sends its requestID with a leading blank, unlike the credential approval,
  // whose requestID must not have one.
  EXPECT_EQ(entry->parsedBody["requestID"], " " + requestIdentifier());
  EXPECT_EQ(entry->parsedBody["lang"], currentLanguageCode());
  EXPECT_EQ(InboxMessage::shared()->message_url, apiEndpoints().text("/messages/list"));
}

TEST_F(InboxMessageTest, TheOwnersMessagesBecomeRowsInTheirOrder) {
  auto& service = harness.service();
  standin::addMessage(service, seed.username, {{"type", "INFO"}, {"title", "Your certificate is ready"}});
  standin::addMessage(
      service, seed.username,
      {{"type", "MEETING"},
       {"title", "A call with an operator"},
       {"data", {{"domain", "meet.example.vn"}, {"meetingId", "room-7"}, {"meetingDt", "20240102030405"}}}});
  auto answers = fetch(List::messages);
  ASSERT_EQ(answers->count(), 1u);
  auto rows = messageRows(std::get<1>(answers->first()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Your certificate is ready");
  // The optional data stays empty for a message that was added without it; a reader of the rows
  // has to check it first.
  EXPECT_FALSE(rows[0].data);
  ASSERT_TRUE(rows[1].data);
  EXPECT_EQ(rows[1].data->domain, "meet.example.vn");
  EXPECT_EQ(rows[1].data->meetingId, "room-7");
}

TEST_F(InboxMessageTest, TheRequestListAnswersOnMainOnlyForCodeZero) {
  auto answers = fetch(List::requests);
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_TRUE(answers->firstOnMain());
  EXPECT_TRUE(std::get<0>(answers->first()));
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(harness.service().last("/requests/list")->parsedBody.size(), 2u);

  fault("/requests/list", FaultAction::reply(3001, "No pending requests could be read"));
  // Put up beforehand so that the check after the fetch shows the error path taking it down. With
  // code 3001 the caller hears nothing, and the toast is the only sign of the failure.
  startSpinner();
  EXPECT_EQ(fetch(List::requests)->count(), 0u);
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(toastText(), "No pending requests could be read");
}

TEST_F(InboxMessageTest, AFailedTransferIsReportedAndAReplyThatIsNoObjectGetsNothing) {
  startSpinner();
  // A transfer that fails is answered with false and an empty object, whereas a reply that arrives
  // but is no JSON object, as in the loop below, gets neither an answer nor a toast.
  fault("/messages/list", FaultAction::reset());
  auto failed = fetch(List::messages);
  ASSERT_EQ(failed->count(), 1u);
  EXPECT_EQ(failed->first(), std::make_tuple(false, JSON::object()));
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
  // Moves the harness clock on so that the failure toast is gone; otherwise the checks for no
  // toast below would find it.
  harness.advance(4);

  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    for (auto kind : {standin::RawBody::array, standin::RawBody::nonJSON, standin::RawBody::string}) {
      fault(path(list), FaultAction::raw(kind));
      EXPECT_EQ(fetch(list)->count(), 0u);
      EXPECT_FALSE(toastText());
    }
  }
}

TEST_F(InboxMessageTest, ACodeWithoutADescriptionShowsAnEmptyToast) {
  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    fault(path(list), FaultAction::httpStatus(200, R"({"error":7})"));
    fetch(list);
    harness.driver().runUntilIdle();
    // toastText() gives nothing both for no toast and for one without text, so the view itself is
    // looked up to tell the two apart.
    auto toast = currentToast(*screen->view());
    ASSERT_TRUE(toast && toast->superview()) << "a toast shows";
    EXPECT_FALSE(toastText()) << "with no text in it";
    harness.advance(4);
  }
}

// The message list answers before its code is routed; the gate is entered on the main queue,
// where it may present a lock screen.
TEST_F(InboxMessageTest, ARefusedTokenAnswersFirstThenEntersTheGateOnMain) {
  // Only the first request is refused, so the retry after the login succeeds: two list requests
  // and one login in total.
  fault("/messages/list", FaultAction::reply(3209, "The token is not valid"), 1);
  // Starts at 99 so that the later check for 0 cannot pass unless the callback really ran and
  // stored its count.
  auto loginsAtAnswer = std::make_shared<size_t>(99);
  auto answers = std::make_shared<Answers>();
  // Written out instead of using recorder() because the number of logins must be read at the
  // moment of the answer; afterwards the renewal has already raised it to 1.
  InboxMessage::shared()->fetchMessageList(
      screen, Completion<bool, JSON>("test", [this, answers, loginsAtAnswer](bool success, JSON reply) {
        *loginsAtAnswer = sent("/login");
        std::lock_guard lock(answers->mutex);
        answers->got.emplace_back(success, std::move(reply));
      }));
  // Renewed without a lock, the list is asked again by the retry, whose answer goes nowhere.
  ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") == 2; }));
  // Gives the retry's reply time to arrive, so the count of 1 below shows that it was not passed
  // to the caller.
  harness.driver().runUntilIdle();
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(integerField(std::get<1>(answers->first()), "error"), 3209);
  EXPECT_EQ(*loginsAtAnswer, 0u) << "answered before the gate";
  EXPECT_EQ(sent("/login"), 1u);

  // Behind a PIN lock the gate presents the lock screen for the key.
  UserDefaults::standard().set("PIN", "checkLocked");
  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    fault(path(list), FaultAction::reply(3208, "The access token has expired"));
    fetch(list);
    harness.driver().runUntilIdle();
    auto lock = presented<PinSercurity>();
    ASSERT_TRUE(lock) << harness.driver().dumpControllers();
    EXPECT_EQ(lock->typeSercurity, key(list));
    // Without this the first list's lock screen would still be on top in the second round.
    lock->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(InboxMessageTest, AnExpiredRefreshTokenOpensTheLoginTaggedWithTheList) {
  // Sets the expiry 60 seconds into the past, so a silent renewal is ruled out and the refusal has
  // to lead to the login screen.
  LoginHelper::shared()->saveRefreshTokenExpiry(-60);
  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    fault(path(list), FaultAction::reply(3000, "The session has ended"));
    fetch(list);
    ASSERT_TRUE(harness.runUntil([&] { return presented<userLoginViewController>() != nullptr; }));
    EXPECT_EQ(presented<userLoginViewController>()->loginFrom, key(list));
    EXPECT_EQ(sent("/login"), 0u);
    // Dismissing from the screen underneath removes the login presented over it, so the second
    // round cannot find the first one's.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(InboxMessageTest, AnEndedActivationLeadsToTheStartScreenWithTheServicesText) {
  for (List list : {List::messages, List::requests}) {
    SCOPED_TRACE(path(list));
    // The ended activation took the session along; the next list starts with it again.
    UserDefaults::standard().set(true, "deviceActivated");
    SecurityToken::shared()->accessToken = issued->accessToken;
    fault(path(list), FaultAction::reply(3212, "Another device has been activated"));
    fetch(list);
    ASSERT_TRUE(harness.runUntil([&] { return presented<NewMainController>() != nullptr; }));
    harness.driver().runUntilIdle();
    // The toast is looked for on the start screen, since the screen that asked for the list is no
    // longer on top.
    EXPECT_EQ(toastText(presented<NewMainController>()), "Another device has been activated");
    // The entry is removed, not set to false. An approval answered with the same code 3212 leaves
    // it true.
    EXPECT_FALSE(UserDefaults::standard().object("deviceActivated"));
    EXPECT_FALSE(spinnerShown());
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

}  // namespace
