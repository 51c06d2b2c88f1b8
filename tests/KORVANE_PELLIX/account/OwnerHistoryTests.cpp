/*
 * Exercises the history screen from query to table: the first request, the rows built from a
 * reply, empty and refused answers, session renewal and overlapping loads. Faults and records that
 * shape the first reply are put in place before the screen opens, since opening it already sends a
 * query. openHistory then waits until that load is shown, while tests that expect a refusal, a
 * repeated query or two loads at once open the controller by hand. Expected times assume a local
 * zone seven hours ahead of UTC.
 */
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "platform/foundation/Calendar.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/account/HistoryTestSupport.h"

namespace {

using standin::FaultAction;

std::string text(const std::weak_ptr<UILabel>& label) { return label.lock()->text().value_or(""); }

/// 16:30 local time on the next 1 February: the clock moves there before the device is seeded, so
/// the tokens and the stand-in's certificates are good then.
class DefaultPeriodTest : public HistoryTest {
 protected:
  void SetUp() override {
    const Date now;
    int year = Calendar::current().component(Calendar::Component::year, now);
    auto at = [](int y) { return *parseDate(std::to_string(y) + "0201163000", "yyyyMMddHHmmss"); };
    // Equality counts as past, so the clock only moves forward: on 3 March 2025 the target is 1
    // February 2026, on 10 January 2025 it is 1 February 2025.
    if (at(year).timeIntervalSinceReferenceDate() <= now.timeIntervalSinceReferenceDate()) ++year;
    // The local variable hides the member, which the test needs later to build its expected dates.
    this->year = year;
    harness.env().clock().setWallTime(at(year));
    HistoryTest::SetUp();
  }
  int year = 0;
};

TEST_F(DefaultPeriodTest, TheFirstLoadAsksForEveryActionOfTheLastMonthOnOnePage) {
  openHistory();
  const JSON body = lastQuery();
  // This is the top-level field; the flag of the same name checked under "record" is a separate
  // one.
  EXPECT_FALSE(body.contains("requestID"));
  EXPECT_EQ(body["user"], seed.username);
  EXPECT_EQ(body["userType"], "USERNAME");
  EXPECT_EQ(body["pageNumber"], 1);
  EXPECT_EQ(body["recordCount"], 100);
  // A month back from 1 February is 1 January, cut to local midnight, which is 31 December 17:00
  // UTC of the year before. The end is the clock's own 16:30, or 09:30 UTC, without rounding.
  EXPECT_EQ(body["searchConditions"], (JSON{{"fromDate", std::to_string(year - 1) + "1231170000"},
                                            {"toDate", std::to_string(year) + "0201093000"},
                                            {"actions", {"ALL"}}}));
  for (const char* part :
       {"requestData", "responseData", "relyingParty", "responseMessage", "rpRequestID", "requestID", "responseID"})
    EXPECT_EQ(body["record"][part], true) << part;
}

TEST_F(HistoryTest, TheRowsShowEveryRecordInTheServicesOrderWithLocalTimes) {
  JSON records = JSON::array();
  records.push_back(JSON{{"createDt", "20250101120000"},
                         {"relyingParty", "Portal"},
                         {"actionDesc", "Login"},
                         {"requestIP", "10.0.0.1"},
                         {"responseMessage", "Successful"},
                         {"message", "not shown"},
                         {"responseCode", "0"}});
  // With the full record above this makes 150, more than the 100 a query asks for, so a screen
  // that cut the list or fetched a second page would be noticed.
  for (int i = 1; i < 150; ++i) records.push_back(JSON{{"relyingParty", "RP " + std::to_string(i)}, {"createDt", ""}});
  fault(kOwnerPath, FaultAction::setField("records", records));
  auto history = openHistory();
  ASSERT_EQ(history->finalArray.size(), 150u);
  auto table = history->tableView.lock();
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->numberOfRows(0), 150);
  // The cell is asked of the data source directly, so its row need not be scrolled into view. The
  // index is given as row, then section.
  auto first = std::dynamic_pointer_cast<TableViewItemCell>(table->dataSource()->cellForRow(*table, {0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(text(first->createDt), "01/01/2025 19:00:00") << "noon UTC, seven hours ahead";
  EXPECT_EQ(text(first->message), "Successful") << "the response message";
  EXPECT_EQ(text(first->relyingParty), "Portal");
  EXPECT_EQ(text(first->requestIP), "10.0.0.1");
  EXPECT_EQ(first->responseCode, 0) << "a text code is none";
  // Samples just after the full record, in the middle and at the very end check that row n shows
  // record n.
  for (long row : {1L, 77L, 149L}) {
    auto cell = std::dynamic_pointer_cast<TableViewItemCell>(table->dataSource()->cellForRow(*table, {row, 0}));
    EXPECT_EQ(text(cell->relyingParty), "RP " + std::to_string(row));
    EXPECT_EQ(text(cell->createDt), "") << "an empty date shows nothing";
  }
  EXPECT_EQ(sent(kOwnerPath), 1u) << "no further page";
}

TEST_F(HistoryTest, TheOwnersOwnLoginIsARecordAndTheFilterOfAnActionNarrowsTheList) {
  auto login = UIViewController::make<userLoginViewController>();
  login->loginFrom = "logout";
  open(login);
  typeInto("password", AppHarness::ownerPassword);
  ASSERT_TRUE(tapIdentifier("btn_login"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<HomeController>(*login) != nullptr; }));
  // The home screen now lies over the old opener, so a fresh one is shown for the history to open
  // on.
  opener = UIViewController::make<UIViewController>();
  harness.show(opener);
  // The login above made the service write its own LOGIN record. This one is added afterwards with
  // the current time, so it has to come first in the list.
  addRecord("CHANGE_EMAIL", utcString(Date(), "yyyyMMddHHmmss"));

  auto history = openHistory();
  EXPECT_TRUE(waitUntil([&] { return history->finalArray.size() == 2; }));
  std::vector<std::string> actions;
  for (const auto& record : history->finalArray) actions.push_back(record.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"CHANGE_EMAIL", "LOGIN"})) << "newest first";

  // The filter is set on the controller itself, without the sheet, and takes effect with the next
  // listAll.
  history->ownerAction = OwnerAction::login;
  history->listAll();
  waitForLoad(kOwnerPath, 2);
  EXPECT_TRUE(waitUntil([&] { return history->finalArray.size() == 1; }));
  // Fatal, so that an empty list ends the test before index 0 is read.
  ASSERT_EQ(history->finalArray.size(), 1u);
  EXPECT_EQ(history->finalArray[0].action, "LOGIN");
}

TEST_F(HistoryTest, AnEmptyListSaysSoAndAnAbsentOneLeavesTheLabel) {
  // An empty array is an answer without records and shows the label. A reply lacking the field
  // leaves it hidden, although the label holds the same text in both cases.
  const std::pair<FaultAction, bool> cases[] = {{FaultAction::setField("records", JSON::array()), false},
                                                {FaultAction::removeField("records"), true}};
  for (const auto& [action, hidden] : cases) {
    fault(kOwnerPath, action);
    auto history = openHistory();
    auto label = history->errorLabel.lock();
    EXPECT_EQ(label->isHidden(), hidden);
    EXPECT_EQ(label->text(), localizedText("error.label.no.data"));
    history->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(HistoryTest, AnyOtherRefusalClosesTheScreenWithTheServicesTextBelow) {
  for (int code : {3000, 3211, 1234}) {
    SCOPED_TRACE(code);
    fault(kOwnerPath, FaultAction::reply(code, "Refused " + std::to_string(code)));
    auto history = UIViewController::make<OwnerHistoryController>();
    // Opened by hand, as openHistory would wait for a load to be shown, and here the screen is
    // expected to go away instead.
    open(history);
    ASSERT_TRUE(waitUntil([&] { return !history->presentingViewController(); }));
    EXPECT_EQ(toastOn(*opener), "Refused " + std::to_string(code));
    // Lets the toast run out, so that the next code is not checked against the previous text.
    harness.advance(4);
  }
}

TEST_F(HistoryTest, ARefusedSessionIsRenewedAndTheHistoryLoadedAgainForOwnerAndCredential) {
  // Tagged with credential 42, so it is the one row that the credential's history must show after
  // the renewal.
  addRecord("AUTHORIZE", utcString(Date(), "yyyyMMddHHmmss"), "Portal", "42");
  struct Case {
    bool isOwner;
    const char* path;
    int code;
  };
  for (const auto& c : {Case{true, kOwnerPath, 3208}, Case{false, kCredentialPath, 3209}}) {
    SCOPED_TRACE(c.path);
    const size_t renewals = sent("/login");
    const size_t before = sent(c.path);
    fault(c.path, FaultAction::reply(c.code, "Refused"));
    auto history = UIViewController::make<OwnerHistoryController>();
    history->isOwner = c.isOwner;
    history->credentialID = c.isOwner ? "" : "42";
    open(history);
    // Two queries are expected, the refused one and its repeat after a single login; openHistory
    // would be content with the first. The fault is spent on the first reply, so the repeat gets
    // the service's own answer.
    waitForLoad(c.path, before + 2);
    EXPECT_EQ(sent("/login"), renewals + 1);
    EXPECT_EQ(sent(c.path), before + 2);
    // The screen is still over the opener: a renewal does not close it, unlike the refusals in the
    // test above.
    EXPECT_EQ(history->presentingViewController(), opener);
    if (!c.isOwner) {
      ASSERT_EQ(history->finalArray.size(), 1u);
      EXPECT_EQ(lastQuery(c.path)["credentialID"], "42");
      EXPECT_EQ(lastQuery(c.path)["searchConditions"]["actions"], JSON::array({"ALL"}));
    }
    history->dismiss(false);
    harness.advance(130);  // past the window in which a second refusal would ask for the password
  }
}

TEST_F(HistoryTest, TheOwnersHistoryIsTitledAsItsSettingsRowAndACredentialsAsItsOwn) {
  const std::pair<bool, const char*> cases[] = {{true, "owner.manage.action.list.button"},
                                                {false, "certificate.manage.action.list.button"}};
  for (const auto& [isOwner, key] : cases) {
    const std::string title = localizedText(key);
    // The identifier only has to be non-empty here, so that a query goes out and there is a load
    // to wait for.
    auto history = openHistory(isOwner, isOwner ? "" : "1");
    EXPECT_EQ(history->navItem.lock()->title(), title);
    history->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(HistoryTest, ACredentialWithoutIdentifierSendsNothing) {
  auto history = openHistory(/*isOwner=*/false, "");
  // openHistory does not wait when the identifier is empty, so this second gives a stray query
  // time to go out. The owner's path is checked too, as the screen must not fall back to it.
  harness.advance(1);
  EXPECT_EQ(sent(kCredentialPath), 0u);
  EXPECT_EQ(sent(kOwnerPath), 0u);
}

TEST_F(HistoryTest, TwoQuickLoadsShowTheLatestOnlyWithoutDuplicates) {
  // The index completes the fourteen digits, giving three records one second apart, from
  // 20990101000000 to 20990101000002.
  for (int i = 0; i < 3; ++i) addRecord("LOGIN", "2099010100000" + std::to_string(i));
  auto history = UIViewController::make<OwnerHistoryController>();
  // Set before opening, since the default period ends at the current time and would leave out
  // records of 2099.
  history->toDate = "20991231000000";
  history->fromDate = "20980101000000";
  open(history);
  // Called at once, while the opening load may still be under way. Were both replies appended, the
  // list would hold six records instead of three.
  history->listAll();
  waitForLoad(kOwnerPath, 2);
  EXPECT_EQ(history->finalArray.size(), 3u);
  auto table = history->tableView.lock();
  EXPECT_EQ(table->numberOfRows(0), 3);
}

}  // namespace
