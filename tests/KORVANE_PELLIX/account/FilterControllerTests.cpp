/*
 * Drives the history filter sheet through simulated taps and checks both what the sheet shows and
 * what the history screen then asks the service for. A test opens a history, taps its filter
 * button to get the sheet, works the pickers and taps the finish button, which starts another
 * load. The body of that load is compared with the sheet's fields, so the path from picker to
 * query is covered. The helpers run the driver until idle after a tap, so that presentations
 * settle before anything is read.
 */
#include "KORVANE_PELLIX/account/FilterController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "platform/foundation/Calendar.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPickerView.h"
#include "tests/KORVANE_PELLIX/account/HistoryTestSupport.h"

namespace {

class FilterTest : public HistoryTest {
 protected:
  /// The filter sheet from the history screen's filter button.
  std::shared_ptr<FilterController> openFilter(OwnerHistoryController& history) {
    auto item = history.navItem.lock()->rightBarButtonItem();
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void. A sheet
    // that did not open comes back null, which the callers assert on.
    EXPECT_TRUE(harness.driver().tap(item->view())) << "the filter button";
    harness.driver().runUntilIdle();
    return presentedBy<FilterController>(history);
  }

  static std::string label(const std::weak_ptr<PlaceButton>& button) {
    return button.lock()->label->text().value_or("");
  }
  static std::string rowText(UIPickerView& picker, long row) {
    // A row whose view is missing or no UILabel reads as an empty string, so it fails the
    // comparison instead of crashing.
    auto view = std::dynamic_pointer_cast<UILabel>(picker.viewForRow(row, 0));
    return view ? view->text().value_or("") : "";
  }

  /// `day` of this or last year at `hour`:`minute` local time, whichever is before now.
  static Date pastLocal(const std::string& monthDay, int hour, int minute) {
    const Date now;
    int year = Calendar::current().component(Calendar::Component::year, now);
    auto at = [&](int y) {
      char text[32];
      // Builds 20250305101500 from the year 2025, "0305", 10 and 15. The parsed value is
      // dereferenced straight away, so monthDay has to be four valid digits.
      std::snprintf(text, sizeof text, "%04d%s%02d%02d00", y, monthDay.c_str(), hour, minute);
      return *parseDate(text, "yyyyMMddHHmmss");
    };
    // The from-date picker allows no date after now, so a day still to come this year is taken
    // from last year: on 1 February 2025, "0305" gives 5 March 2024.
    return at(year).timeIntervalSinceReferenceDate() < now.timeIntervalSinceReferenceDate() ? at(year) : at(year - 1);
  }

  void finish(FilterController& filter) {
    // A failed ASSERT only leaves this helper; the calling test goes on after it.
    ASSERT_TRUE(harness.driver().tap(filter.btnFinish.lock()));
    harness.driver().runUntilIdle();
  }
};

TEST_F(FilterTest, TheSheetOffersTheActionsOfItsHistoryInOrder) {
  const std::vector<const char*> ownerKeys = {
      "filter.button.action.owner.all", "filter.button.action.owner.changeemail",
      "filter.button.action.owner.password.change", "filter.button.action.owner.password.forgot",
      "filter.button.action.owner.login"};
  const std::vector<const char*> credentialKeys = {"filter.button.action.credential.all",
                                                   "filter.button.action.credential.changeEmail",
                                                   "filter.button.action.credential.authorize",
                                                   "filter.button.action.credential.changeInfo",
                                                   "filter.button.action.credential.changePassphrase",
                                                   "filter.button.action.credential.forgotPassphrase",
                                                   "filter.button.action.credential.changePhone",
                                                   "filter.button.action.credential.extendTransaction",
                                                   "filter.button.action.credential.issue",
                                                   "filter.button.action.credential.renew",
                                                   "filter.button.action.credential.revoke",
                                                   "filter.button.action.credential.reissue",
                                                   "filter.button.action.credential.signDoc",
                                                   "filter.button.action.credential.signHash"};
  // Each pair couples a kind of history with the keys its picker must show, row by row. The first
  // key is also the button's label before anything is picked.
  for (const auto& [isOwner, keys] : {std::pair{true, ownerKeys}, std::pair{false, credentialKeys}}) {
    SCOPED_TRACE(isOwner ? "owner" : "credential");
    // A credential's history needs an identifier, otherwise no query goes out and there is no load
    // to wait for.
    auto history = openHistory(isOwner, isOwner ? "" : "42");
    auto filter = openFilter(*history);
    ASSERT_TRUE(filter);
    EXPECT_EQ(label(filter->btnAction), localizedText(keys[0]));
    auto picker = filter->actionPicker.lock();
    // Fatal, so that the loop below never asks for rows that do not exist.
    ASSERT_EQ(picker->numberOfRows(0), static_cast<long>(keys.size()));
    for (size_t row = 0; row < keys.size(); ++row)
      EXPECT_EQ(rowText(*picker, static_cast<long>(row)), localizedText(keys[row]));
    EXPECT_TRUE(filter->actionView.lock()->isHidden());
    finish(*filter);
    // Closed before the next round, so that the opener is free to present another history.
    history->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(FilterTest, ThePickedActionAndPeriodAreSentAndTheLabelsShowThePickedDays) {
  auto history = openHistory();
  auto filter = openFilter(*history);
  ASSERT_TRUE(filter);

  ASSERT_TRUE(harness.driver().tap(filter->btnAction.lock()));
  EXPECT_FALSE(filter->actionView.lock()->isHidden());
  // Rows count from zero, so row 4 is the fifth owner action, login, which the query names LOGIN.
  ASSERT_TRUE(harness.driver().pick(filter->actionPicker.lock(), 4));
  ASSERT_TRUE(harness.driver().tap(filter->actionDone.lock()));
  EXPECT_TRUE(filter->actionView.lock()->isHidden());
  EXPECT_EQ(label(filter->btnAction), localizedText("filter.button.action.owner.login"));

  const Date start = pastLocal("0305", 10, 15);
  ASSERT_TRUE(harness.driver().tap(filter->btnFromDate.lock()));
  ASSERT_TRUE(harness.driver().pickDate(filter->fromDatePicker.lock(), start));
  ASSERT_TRUE(harness.driver().tap(filter->fromDateDone.lock()));
  const std::string year = localString(start, "yyyy");
  // The from date is cut to local midnight: 5 March 10:15 becomes 5 March 00:00, which seven hours
  // ahead of UTC is 4 March 17:00 UTC. The label still reads 05/03, the local day.
  EXPECT_EQ(filter->fromDate, year + "0304170000") << "the start of the local day, in UTC";
  EXPECT_EQ(label(filter->btnFromDate), "05/03/" + year.substr(2));

  // 18:45 local is the next day in UTC; the label still shows the day picked.
  const Date end = pastLocal("0310", 18, 45);
  ASSERT_TRUE(harness.driver().tap(filter->btnToDate.lock()));
  auto toPicker = filter->toDatePicker.lock();
  toPicker->setSpinning(true);
  ASSERT_TRUE(harness.driver().pickDate(toPicker, end));
  // Set again after the pick, so that the picker counts as turning when Done is tapped. The first
  // tap must leave the picker open, and the tap after the turn has ended closes it.
  toPicker->setSpinning(true);
  ASSERT_TRUE(harness.driver().tap(filter->toDatePickerDone.lock()));
  EXPECT_FALSE(filter->toDatePickerView.lock()->isHidden()) << "Done waits while the picker turns";
  toPicker->setSpinning(false);
  ASSERT_TRUE(harness.driver().tap(filter->toDatePickerDone.lock()));
  EXPECT_TRUE(filter->toDatePickerView.lock()->isHidden());
  EXPECT_EQ(filter->toDate, utcString(end, "yyyyMMddHHmmss")) << "the moment picked, its time of day kept";
  EXPECT_EQ(label(filter->btnToDate), "10/03/" + localString(end, "yy"));

  finish(*filter);
  // The count is the total for the path: the opening load was query 1, and finishing the sheet
  // sends query 2.
  waitForLoad(kOwnerPath, 2);
  EXPECT_FALSE(history->presentedViewController());
  EXPECT_EQ(lastQuery()["searchConditions"],
            (JSON{{"fromDate", filter->fromDate}, {"toDate", filter->toDate}, {"actions", {"LOGIN"}}}));
}

TEST_F(FilterTest, FinishingWithoutChangesLoadsTheSameQueryAgain) {
  auto history = openHistory();
  // Copied now, because lastQuery reads the latest body and the second load replaces it.
  const JSON first = lastQuery();
  auto filter = openFilter(*history);
  ASSERT_TRUE(filter);
  auto picker = filter->fromDatePicker.lock();
  EXPECT_EQ(utcString(picker->date(), "yyyyMMddHHmmss"), first["searchConditions"]["fromDate"]);
  ASSERT_TRUE(picker->maximumDate());
  // The current time is read after the sheet was built, so a maximum set at that moment can only
  // be equal or earlier.
  EXPECT_LE(picker->maximumDate()->timeIntervalSinceReferenceDate(), Date().timeIntervalSinceReferenceDate());
  finish(*filter);
  waitForLoad(kOwnerPath, 2);
  // Comparing the whole object also pins toDate: the second load keeps the first one's end instead
  // of moving it to the current time.
  EXPECT_EQ(lastQuery()["searchConditions"], first["searchConditions"]);
}

}  // namespace
