/*
 * Drives the inbox screen on a simulated device against the harness's own service, comparing rows,
 * badges and shared counters with the messages and requests stored there. InboxTest prepares a
 * home screen with no lock in the way; its helpers open the inbox, switch tabs and read labels.
 * Most waits count calls to a list path before an action and then look for a higher count, so an
 * older reply is not taken for the new one. Replies and timers move on while the harness runs or
 * advances, so checks made before that see the state between an action and its reply. The last two
 * tests need no inbox: they check date conversion and list cells directly.
 */
#include "KORVANE_PELLIX/approval/InboxController.h"

#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/approval/ListCells.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

namespace {

/// Home of an activated device that had nothing pending, its lock type opening the inbox at
/// once; the stand-in serves an icon page.
class InboxTest : public TransactionViewTest {
 protected:
  // Waits for home's first message list before anything else, so that start-up traffic is over
  // when a test takes its first call count. NOLOCK is what lets a tap on the inbox button present
  // the inbox directly; a test that needs the lock screen changes that setting after opening. The
  // icon page serves the bytes of a bundled image, so a row that loads it gets a real PNG.
  void SetUp() override {
    TransactionViewTest::SetUp();
    ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") > 0; }));
    harness.driver().runUntilIdle();
    UserDefaults::standard().set("NOLOCK", "checkLocked");
    iconBytes = *UIImage::named("refresh")->pngData();
    harness.service().addPage("/icons/rp.png", 200, "image/png", std::string(iconBytes.begin(), iconBytes.end()));
    iconURL = harness.service().origin() + "/icons/rp.png";
  }

  /// The inbox, once the list it asks for as it opens has come back and its spinner has gone.
  std::shared_ptr<InboxController> openInbox() {
    // Counted before the tap: a count taken afterwards could already include the list the inbox
    // asks for as it opens, and the wait would then look for one call too many.
    const size_t lists = sent("/requests/list");
    EXPECT_TRUE(harness.driver().tap(home->btn_inbox.lock()));
    harness.driver().runUntilIdle();
    auto inbox = std::dynamic_pointer_cast<InboxController>(home->presentedViewController());
    // A null result lets the calling test stop at its own ASSERT, where it can print the
    // controllers on screen.
    if (!inbox) return nullptr;
    EXPECT_TRUE(waitForCall("/requests/list", lists, [&] { return !inbox->view()->viewWithTag(kSpinnerOverlayTag); }));
    return inbox;
  }

  /// Taps a tab and waits until its list has come back and `filled` holds.
  bool tapTab(const std::weak_ptr<InboxButton>& tab, const std::string& path, const std::function<bool()>& filled) {
    // The count has to come before the tap, for the same reason as in openInbox. The path must be
    // the one that the tapped tab asks for, or the wait cannot succeed.
    const size_t before = sent(path);
    if (!harness.driver().tap(tab.lock())) return false;
    return waitForCall(path, before, filled);
  }

  // Lets the main loop settle first, so that a reload still waiting has reached the table. Both
  // tabs share this one table, so the cell may be an InboxCell or an InboxMessageCell, and callers
  // cast it to the type they expect.
  std::shared_ptr<UITableViewCell> row(InboxController& inbox, long index) {
    harness.driver().runUntilIdle();
    return inbox.tableView.lock()->cellForRow(IndexPath::make(index, 0));
  }

  // Returns "<hidden>" for a label that is gone or hidden, and "" for one that is visible without
  // text. The tests rely on that difference: a meeting's title must be hidden, while a missing
  // date must leave a visible, empty label.
  static std::string text(const std::weak_ptr<UILabel>& label) {
    auto shown = label.lock();
    return shown && !shown->isHidden() ? shown->text().value_or("") : "<hidden>";
  }
  // Accepts the styled label classes. The explicit conversion to weak_ptr<UILabel> makes the inner
  // call choose the plain overload above; without it the template would call itself.
  template <class Label>
  static std::string text(const std::weak_ptr<Label>& label) {
    return text(std::weak_ptr<UILabel>(label));
  }
  // Dereferences the tab without a check, so the inbox that owns it must still be alive.
  static std::string badge(const std::weak_ptr<InboxButton>& tab) {
    return tab.lock()->number_transaction->text().value_or("");
  }

  // The same PNG bytes travel two ways: Base64 inside a message, and as the body of the page at
  // iconURL.
  Data iconBytes;
  std::string iconURL;
};

TEST_F(InboxTest, APersonReadsBothTabsAndOpensARequestAndAMeetingFromThem) {
  // Four shapes of message, in the order their rows are expected: a complete meeting, an ordinary
  // message with an icon address and no date, one whose data is text instead of an object, and a
  // meeting that names a room but no domain.
  for (const auto& message : {
           JSON{{"type", "MEETING"},
                {"title", "Video check"},
                {"name", "Operator"},
                {"description", "Join the identity call"},
                {"date", "20240101170000"},
                {"icon", base64EncodedString(iconBytes)},
                {"data", {{"domain", "meet.example.test"}, {"meetingId", "room-7"}, {"meetingDt", "x"}}}},
           JSON{{"type", "INFO"},
                {"title", "Welcome"},
                {"name", "Service desk"},
                {"description", "Your account is ready"},
                {"icon", iconURL}},
           JSON{{"type", "INFO"}, {"title", "No data"}, {"data", "not an object"}},
           JSON{{"type", "MEETING"}, {"description", "Without a server"}, {"data", {{"meetingId", "room-8"}}}},
       })
    standin::addMessage(harness.service(), seed.username, message);
  // Home reads them when it refreshes.
  home->fetchRequestsOrOpenTransaction();
  // Waits on home's own copy of the messages, because the shared count checked next and the badge
  // of the inbox opened afterwards both depend on that refresh.
  ASSERT_TRUE(harness.runUntil([&] { return home->messageData.size() == 4; }));
  EXPECT_EQ(inboxMessageCount().load(), 4);

  auto inbox = openInbox();
  ASSERT_TRUE(inbox) << harness.driver().dumpControllers();
  EXPECT_EQ(badge(inbox->btn_pending), "0");
  EXPECT_EQ(badge(inbox->btn_message), "4");
  EXPECT_EQ(text(inbox->lbl_noPending), localizedText("label.inbox.transaction.empty"));

  // Requests come in; the pending tab lists them with their local date and time.
  standin::RequestSpec spec;
  // One spec is changed between the calls, so the three requests differ in few points: the first
  // has an icon address, the other two have none, and the third also has a lifetime of 40. The TAP
  // policy lets a single tap on the confirm button finish the approval later, with no PIN to
  // enter.
  spec.details = {{"scaIdentity", "Relying party portal"},
                  {"messageCaption", "Contract 12"},
                  {"notificationMessage", "Please sign"},
                  {"rpIconURL", iconURL},
                  {"confirmationPolicy", "TAP"}};
  const auto confirmed = createRequest(spec);
  harness.advance(1.0);
  spec.details.erase("rpIconURL");
  const auto refused = createRequest(spec);
  harness.advance(1.0);
  spec.lifetime = 40;
  const auto expiring = createRequest(spec);
  ASSERT_TRUE(tapTab(inbox->btn_pending, "/requests/list", [&] { return inbox->arr_requests.size() == 3; }));
  ASSERT_EQ(inbox->arr_requests.size(), 3u);
  EXPECT_EQ(badge(inbox->btn_pending), "3");
  EXPECT_EQ(pendingRequestCount().load(), 3);
  EXPECT_EQ(text(inbox->lbl_noPending), "<hidden>");
  auto first = std::dynamic_pointer_cast<InboxCell>(row(*inbox, 0));
  ASSERT_TRUE(first);
  // The expected text comes from the same helper that formats service times, so this checks that
  // the row uses the request's own creation time. The conversion itself is checked with fixed
  // values in InboxDateTest.
  const auto when = serviceTimestampTexts(inbox->arr_requests[0].createDt);
  ASSERT_TRUE(when);
  EXPECT_EQ(text(first->lbl_type), "SIGN");
  EXPECT_EQ(text(first->lbl_expired_date), when->first);
  EXPECT_EQ(text(first->lbl_expired_time), when->second);
  EXPECT_EQ(text(first->lbl_scaIden), "Relying party portal");
  EXPECT_EQ(text(first->lbl_messageCaption), "Contract 12");
  EXPECT_EQ(text(first->lbl_messageNotifi), "Please sign");
  EXPECT_EQ(text(first->lbl_trans), "<hidden>");
  // The address's image replaces the default logo once it is read.
  ASSERT_TRUE(harness.runUntil([&] {
    // The row is fetched afresh at each poll, so a reload that gives it another cell does not
    // leave the check watching an old one.
    auto cell = std::dynamic_pointer_cast<InboxCell>(row(*inbox, 0));
    return cell && cell->image_logo.lock()->imageInput != nullptr;
  }));

  // The list does not move when pulled down.
  auto table = inbox->tableView.lock();
  harness.driver().scroll(table, {0, -80});
  EXPECT_EQ(table->contentOffset().y, 0);

  // The message tab: a meeting shows neither title nor name, an ordinary message both.
  ASSERT_TRUE(tapTab(inbox->btn_message, "/messages/list", [&] { return inbox->arr_messages.size() == 4; }));
  ASSERT_EQ(inbox->arr_messages.size(), 4u);
  // Changing tab empties the other tab's list. The pending rows must be gone here, as both lists
  // feed the same table.
  EXPECT_TRUE(inbox->arr_requests.empty());
  auto meeting = std::dynamic_pointer_cast<InboxMessageCell>(row(*inbox, 0));
  auto welcome = std::dynamic_pointer_cast<InboxMessageCell>(row(*inbox, 1));
  ASSERT_TRUE(meeting && welcome);
  EXPECT_EQ(text(meeting->lbl_type), "MEETING");
  EXPECT_EQ(text(meeting->lbl_scaIden), "Join the identity call");
  // The message's date, 20240101170000, is in UTC. Seven hours later it is midnight, so the day
  // moves from 1 to 2 January as well.
  EXPECT_EQ(text(meeting->lbl_expired_date), "02/01/2024");
  EXPECT_EQ(text(meeting->lbl_expired_time), "00:00:00");
  EXPECT_EQ(text(meeting->lbl_messageCaption), "<hidden>");
  EXPECT_EQ(text(meeting->lbl_messageNotifi), "<hidden>");
  // No wait is needed, unlike for the icon read from an address: these bytes arrived inside the
  // message.
  EXPECT_TRUE(meeting->image_logo.lock()->imageInput) << "Base64 at once";
  EXPECT_EQ(text(welcome->lbl_messageCaption), "Welcome");
  EXPECT_EQ(text(welcome->lbl_messageNotifi), "Service desk");
  EXPECT_EQ(text(welcome->lbl_expired_date), "") << "no date, no text";

  // Each message opens the meeting screen; only a meeting with its data hands over its room.
  struct Opened {
    long row;
    const char* domain;
    const char* room;
  };
  // Row 0 hands over both values. Row 1 has no data and row 2 has text in its place, so both give
  // empty strings. Row 3 keeps its room although its domain is absent, which shows that the two
  // fields are read independently.
  for (const auto& c :
       {Opened{0, "meet.example.test", "room-7"}, Opened{1, "", ""}, Opened{2, "", ""}, Opened{3, "", "room-8"}}) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(harness.driver().tap(row(*inbox, c.row)));
    harness.driver().runUntilIdle();
    auto screen = std::dynamic_pointer_cast<MeetingController>(inbox->presentedViewController());
    ASSERT_TRUE(screen) << harness.driver().dumpControllers();
    EXPECT_EQ(screen->domain, c.domain);
    EXPECT_EQ(screen->meetingID, c.room);
    // Closed without animation, so that the inbox is in front again before the next row is tapped.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }

  // Quick switches, faster than the replies, never read past the list they left.
  inbox->buttonClicked(*inbox->btn_pending.lock());
  // Read before the main loop runs again, so no reply can have arrived. The four messages shown a
  // moment ago must already be gone, or the table would ask for rows that the new tab does not
  // have.
  EXPECT_EQ(inbox->numberOfRows(*table, 0), 0);
  EXPECT_TRUE(table->visibleCells().empty()) << "emptied and reloaded at once";
  inbox->buttonClicked(*inbox->btn_message.lock());
  inbox->buttonClicked(*inbox->btn_pending.lock());
  // Index 9 lies beyond the list, which is still empty at this point. Selecting it must present
  // nothing, and asking for its cell must still give a cell, since the table expects one for any
  // row it requests.
  inbox->didSelectRow(*table, IndexPath::make(9, 0));
  EXPECT_TRUE(inbox->cellForRow(*table, IndexPath::make(9, 0)));
  EXPECT_FALSE(inbox->presentedViewController());
  // Three switches leave several replies on their way. Both conditions together show that the last
  // tab chosen is the one that holds its list, whatever order the replies come in.
  ASSERT_TRUE(harness.runUntil([&] { return inbox->arr_requests.size() == 3 && !inbox->isMessage; }));
  harness.driver().runUntilIdle();

  // A pending row opens the approval screen from the inbox; each of its outcomes lists again.
  const std::pair<std::string, std::function<void(TransactionView&)>> outcomes[] = {
      {confirmed, [&](TransactionView&) { ASSERT_TRUE(tap("btn_confirm")); }},
      {refused, [&](TransactionView&) { ASSERT_TRUE(tap("btn_cancel")); }},
      {expiring, [&](TransactionView& shown) {
         for (int tick = 0; tick < 45 && resultText(shown).empty(); ++tick) harness.advance(1.0);
       }}};
  size_t left = 3;
  for (const auto& [id, act] : outcomes) {
    SCOPED_TRACE(id);
    // Looked up by identifier, because the rows below an ended request move up once it leaves the
    // list. The -1 remains when the request is not listed, and the ASSERT then stops before a tap
    // on a wrong row.
    long at = -1;
    for (size_t i = 0; i < inbox->arr_requests.size(); ++i)
      if (inbox->arr_requests[i].transactionID == id) at = static_cast<long>(i);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(harness.driver().tap(row(*inbox, at)));
    std::shared_ptr<TransactionView> approval;
    // A running timer shows that the approval screen has its request loaded; being presented is
    // not enough for the acts that follow.
    ASSERT_TRUE(harness.runUntil([&] {
      approval = std::dynamic_pointer_cast<TransactionView>(inbox->presentedViewController());
      return approval && approval->timer.isValid();
    }));
    harness.advance(1.0);
    EXPECT_EQ(approval->gofrom, "inbox");
    EXPECT_EQ(approval->transactionID, id);
    act(*approval);
    ASSERT_TRUE(harness.runUntil([&] { return !resultText(*approval).empty(); }));
    // Taken while the result is still showing, so that the call counted below is the one made when
    // the screen closes two seconds later.
    const size_t lists = sent("/requests/list");
    harness.advance(2.0);
    EXPECT_FALSE(isPresented(approval));
    ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
    --left;
    // Size and identifier are checked together: after the first outcome the list must go from 3 to
    // 2, and the one missing must be the request just ended, not another.
    ASSERT_TRUE(harness.runUntil([&] {
      if (inbox->arr_requests.size() != left) return false;
      for (const auto& request : inbox->arr_requests)
        if (request.transactionID == id) return false;
      return true;
    })) << "listed again without it";
  }
  EXPECT_EQ(text(inbox->lbl_noPending), localizedText("label.inbox.transaction.empty"));

  // Back: home lists its requests again.
  const size_t lists = sent("/requests/list");
  inbox->goBack(*inbox->btn_back.lock());
  harness.driver().runUntilIdle();
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
}

// Leaving a request for later must not change it at the service, and must still make the inbox
// list again when the approval screen closes.
TEST_F(InboxTest, ARequestLeftForLaterStaysListedWhenTheInboxListsAgain) {
  standin::RequestSpec spec;
  spec.details = {{"confirmationPolicy", "TAP"}};
  const auto later = createRequest(spec);
  auto inbox = openInbox();
  ASSERT_TRUE(inbox);
  ASSERT_EQ(inbox->arr_requests.size(), 1u) << "listed as it opens";
  ASSERT_TRUE(harness.driver().tap(row(*inbox, 0)));
  std::shared_ptr<TransactionView> approval;
  ASSERT_TRUE(harness.runUntil([&] {
    approval = std::dynamic_pointer_cast<TransactionView>(inbox->presentedViewController());
    return approval && approval->timer.isValid();
  }));
  harness.advance(1.0);
  // One more arrives meanwhile: the inbox shows both only once it has listed again.
  const auto newer = createRequest(spec);
  // Taken after the second request is created and before the tap, so that a rise can be credited
  // to the closing of the approval screen.
  const size_t lists = sent("/requests/list");
  ASSERT_TRUE(tap("btn_approveLater"));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isPresented(approval));
  ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists && inbox->arr_requests.size() == 2; }));
  EXPECT_EQ(state(later), "PENDING");
  std::vector<std::string> listed;
  for (const auto& request : inbox->arr_requests) listed.push_back(request.transactionID.value_or(""));
  // The older request comes first, so the one left for later keeps its place ahead of the
  // newcomer.
  EXPECT_EQ(listed, (std::vector<std::string>{later, newer}));
  EXPECT_EQ(badge(inbox->btn_pending), "2");
}

TEST_F(InboxTest, ARequestThatCameOverHomeAndWasLeftForLaterIsCountedAndListedAtOnce) {
  // Home listed nothing; then a request comes, in front, and the owner leaves it for later.
  ASSERT_EQ(home->btn_inbox.lock()->title(UIControlStateNormal), localizedText("prompt.inbox") + " (0)");
  standin::RequestSpec spec;
  spec.details = {{"confirmationPolicy", "TAP"}, {"messageCaption", "Contract 12"}};
  const auto later = open(createRequest(spec));
  ASSERT_TRUE(tap("btn_approveLater"));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isPresented(later));
  // The title is polled because it changes after home has listed again, which happens some time
  // after the approval screen has closed.
  ASSERT_TRUE(harness.runUntil([&] {
    return home->btn_inbox.lock()->title(UIControlStateNormal) == localizedText("prompt.inbox") + " (1)";
  })) << home->btn_inbox.lock()->title(UIControlStateNormal).value_or("");

  // The inbox opens on the pending tab and lists it without a tap on the tab.
  auto inbox = openInbox();
  ASSERT_TRUE(inbox);
  ASSERT_EQ(inbox->arr_requests.size(), 1u);
  auto first = std::dynamic_pointer_cast<InboxCell>(row(*inbox, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(text(first->lbl_messageCaption), "Contract 12");
  EXPECT_EQ(text(inbox->lbl_noPending), "<hidden>");
  EXPECT_EQ(badge(inbox->btn_pending), "1");
}

TEST_F(InboxTest, AnEmptyListSaysSoWholeInTheMiddleOfTheTable) {
  auto inbox = openInbox();
  ASSERT_TRUE(inbox);
  // Frames are meaningful only after a layout pass, so one is run before the label and the table
  // are measured.
  harness.driver().layout();
  auto label = inbox->lbl_noPending.lock();
  auto table = inbox->tableView.lock();
  ASSERT_FALSE(label->isHidden());
  EXPECT_EQ(label->text(), localizedText("label.inbox.transaction.empty"));
  // Both rectangles are converted to window coordinates, because the two views need not share a
  // parent. The centres are then compared: an area starting at 100 and 400 high has its middle at
  // 300, and the label's middle must be within 1 point of that.
  const CGRect shown = label->convertRectTo(label->bounds(), nullptr);
  const CGRect area = table->convertRectTo(table->bounds(), nullptr);
  EXPECT_NEAR(shown.origin.x + shown.size.width / 2, area.origin.x + area.size.width / 2, 1);
  EXPECT_NEAR(shown.origin.y + shown.size.height / 2, area.origin.y + area.size.height / 2, 1);
  // A label narrower than its intrinsic width would cut its text. The half point allows for
  // rounding to the pixel grid.
  EXPECT_GE(shown.size.width + 0.5, label->intrinsicContentSize().width) << "the whole text";
}

TEST_F(InboxTest, AListRefusedForItsSessionIsAskedAgainOnceTheOwnerHasUnlocked) {
  standin::addMessage(harness.service(), seed.username, JSON{{"type", "INFO"}, {"title", "Welcome"}});
  createRequest();
  auto inbox = openInbox();
  ASSERT_TRUE(inbox);
  // Set after the inbox has opened, because openInbox expects the inbox at once and would meet the
  // PIN screen instead.
  UserDefaults::standard().set("PIN", "checkLocked");
  // Ties a tab to the path it asks for, the key the lock screen must carry to know which list to
  // repeat, and the test for that list having arrived.
  struct Case {
    std::weak_ptr<InboxButton> tab;
    const char* path;
    const char* key;
    std::function<bool()> listed;
  };
  // Messages come first because the inbox opens on the pending tab with its request already
  // listed. Moving to messages empties that list, so its size of 1 in the second case proves a new
  // reply.
  const Case cases[] = {
      {inbox->btn_message, "/messages/list", "inbox_message_list", [&] { return inbox->arr_messages.size() == 1; }},
      {inbox->btn_pending, "/requests/list", "inbox_request_list", [&] { return inbox->arr_requests.size() == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    fault(c.path, standin::FaultAction::reply(3208, "The access token has expired"));
    const size_t before = sent(c.path);
    ASSERT_TRUE(harness.driver().tap(c.tab.lock()));
    std::shared_ptr<PinSercurity> lock;
    ASSERT_TRUE(harness.runUntil([&] {
      lock = std::dynamic_pointer_cast<PinSercurity>(inbox->presentedViewController());
      return lock != nullptr;
    })) << harness.driver().dumpControllers();
    harness.driver().runUntilIdle();
    EXPECT_EQ(lock->typeSercurity, c.key);
    enterDigits(harness, seed.pin);
    // Exactly two calls are expected: the refused one and its repetition after the unlock. A third
    // would mean the list was asked for twice, and a single one that the unlock did not resume it.
    ASSERT_TRUE(harness.runUntil([&] { return sent(c.path) == before + 2 && c.listed(); }))
        << harness.driver().dumpControllers();
    EXPECT_FALSE(inbox->presentedViewController());
    harness.advance(3.0);  // the spinner the unlock left has gone before the next tap
  }
}

TEST_F(InboxTest, ATabTappedBeforeHomeHasItsSessionIsAskedOnceTheSessionComes) {
  standin::addMessage(harness.service(), seed.username, JSON{{"type", "INFO"}, {"title", "Welcome"}});
  auto inbox = openInbox();
  ASSERT_TRUE(inbox);
  // As at a start, while home renews the session the inbox was opened without.
  const std::string session = SecurityToken::shared()->accessToken;
  // Cleared after openInbox, which itself waits for a list that needs a session. The token is kept
  // aside so that the same session can be put back later.
  SecurityToken::shared()->accessToken.clear();
  const size_t before = sent("/messages/list");
  ASSERT_TRUE(harness.driver().tap(inbox->btn_message.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent("/messages/list"), before) << "a list asked without a session is refused and never shown";

  SecurityToken::shared()->accessToken = session;
  home->fetchRequestsOrOpenTransaction();
  // Checks the inbox's own rows and not the call count, since home reads messages during its
  // refresh too and would raise the count by itself.
  ASSERT_TRUE(harness.runUntil([&] { return inbox->arr_messages.size() == 1; })) << harness.driver().dumpControllers();
  EXPECT_EQ(badge(inbox->btn_message), "1");
}

TEST(InboxDateTest, AServiceTimeShowsAsTheDaysLocalDateAndTime) {
  auto env = Environment::make();  // Asia/Ho_Chi_Minh, seven hours ahead
  // The first two cases sit on either side of local midnight: 17:00:00 plus seven hours is
  // 00:00:00 on the next day, while one second earlier is still 23:59:59 on the same day. Any
  // other layout, an empty text and an absent value give no result instead of a partial one.
  const std::pair<std::optional<std::string>, std::optional<std::pair<std::string, std::string>>> cases[] = {
      {"20240101170000", std::pair<std::string, std::string>{"02/01/2024", "00:00:00"}},
      {"20240101165959", std::pair<std::string, std::string>{"01/01/2024", "23:59:59"}},
      {"2024-01-01 17:00:00", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [utc, shown] : cases) {
    SCOPED_TRACE(utc.value_or("absent"));
    EXPECT_EQ(serviceTimestampTexts(utc), shown);
  }
}

TEST(ListCellTest, CredentialRowsDrawTheIconsOfTheirModeAndStateAndAReusedRowKeepsNothing) {
  AppHarness harness;  // the application's classes and resources
  auto table = UIView::make<UITableView>(CGRect{0, 0, 375, 400});
  table->registerNib("CertListCell", "CertListCell");
  auto cell = std::dynamic_pointer_cast<CertListCell>(table->dequeueReusableCell("CertListCell"));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->img_cert.lock()->image()->name(), "certificate_blue");
  // Gives "none" for a view without an image, so a missing icon can be compared like a named one.
  auto name = [](const std::weak_ptr<UIImageView>& view) {
    auto image = view.lock()->image();
    return image ? image->name() : std::string("none");
  };
  // kak is optional JSON because three things must stay apart: an absent value, the boolean false
  // and the text "false".
  struct Case {
    const char* mode;
    const char* status;
    std::optional<JSON> kak;
    const char* modeIcon;
    bool modeHidden;
    const char* stateIcon;
  };
  // Only the first case combines IMPLICIT/DORV, valid and a boolean false, and only it hides the
  // mode icon and shows the refresh icon. Changing false to true, or to the text "false", brings
  // back the chevron. EXPLICIT matches neither known mode, so it gets no icons at all.
  const Case cases[] = {
      {"IMPLICIT/DORV", "valid", JSON(false), "cert_rssp_blue", true, "refresh"},
      {"IMPLICIT/DORV", "valid", JSON(true), "cert_rssp_blue", false, "right-chevron-enable"},
      {"IMPLICIT/BIP-CATTP", "expired", JSON(false), "certficate_sim", false, "right-chevron-enable"},
      {"IMPLICIT/BIP-CATTP", "expired", JSON(true), "certficate_sim", false, "right-chevron-enable"},
      {"IMPLICIT/DORV", "valid", JSON("false"), "cert_rssp_blue", false, "right-chevron-enable"},
      {"IMPLICIT/BIP-CATTP", "valid", std::nullopt, "certficate_sim", false, "right-chevron-enable"},
      {"EXPLICIT", "valid", JSON(false), "none", false, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.status + " " + (c.kak ? c.kak->dump() : "absent"));
    // One cell serves all the cases, so from the second on these checks see whether the images and
    // the name set by the case before have been cleared.
    cell->prepareForReuse();
    EXPECT_EQ(name(cell->img_authmode), "none");
    EXPECT_EQ(name(cell->img_status), "none");
    EXPECT_EQ(cell->lbl_dn.lock()->text().value_or(""), "");
    // Shown by hand because the first case leaves the icon hidden; a hidden icon found below is
    // then the work of this case's layout.
    cell->img_authmode.lock()->setHidden(false);
    cell->lbl_dn.lock()->setText("CN=Nguyen Van An");
    cell->authMode = c.mode;
    cell->certStatus = c.status;
    cell->kakStatus = c.kak;
    // The icons are chosen during layout, so setting the fields changes nothing visible until a
    // pass is marked as needed and run.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_EQ(name(cell->img_authmode), c.modeIcon);
    EXPECT_EQ(cell->img_authmode.lock()->isHidden(), c.modeHidden);
    EXPECT_EQ(name(cell->img_status), c.stateIcon);
  }

  // A SIM row holds its ICCID at the measured width and 20 points; without a text, no rule.
  table->registerNib("SimListCell", "SimListCell");
  auto sim = std::dynamic_pointer_cast<SimListCell>(table->dequeueReusableCell("SimListCell"));
  ASSERT_TRUE(sim);
  sim->setFrame({0, 0, 375, 56});
  sim->layoutIfNeeded();
  // Measured before a text is set: an empty label must take no width, not even the 20 points added
  // to a text.
  const CGFloat natural = sim->lbl_iccid.lock()->frame().size.width;
  EXPECT_EQ(natural, 0);
  sim->lbl_iccid.lock()->setText("8984012345678901234");
  sim->setNeedsLayout();
  sim->layoutIfNeeded();
  // Measured apart from the cell with the font the label is expected to use, so a change of font
  // or size in the cell shows up as a wrong width.
  const CGFloat measured =
      sizeWithAttributes("8984012345678901234", {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}})
          .width;
  EXPECT_NEAR(sim->lbl_iccid.lock()->frame().size.width, measured + 20, 0.5);
  EXPECT_EQ(sim->lbl_iccid.lock()->textColor(), enableTextColor());
}

}  // namespace
