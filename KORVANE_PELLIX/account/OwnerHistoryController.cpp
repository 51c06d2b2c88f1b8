/*
 * Shows the history records of the owner or of one credential in a table. listAll clears the rows
 * and sends a query for the current kind, action and dates; the reply comes back through
 * replyHandler to handleReply, which appends the records, has the session renewed and loads again,
 * or closes the screen with the service's message. The counter load_ ties each reply to the
 * listAll that asked for it, so late replies are dropped. Replies are moved to the main queue
 * before they touch the rows or the counter.
 */
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"

#include "KORVANE_PELLIX/account/FilterController.h"
#include "KORVANE_PELLIX/account/VEXAHistoryDorv.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <limits>

namespace {

constexpr char kItemCell[] = "TableViewItemCell";
constexpr char kItemCellID[] = "tableviewitemcellid";
constexpr char kLoadingCell[] = "LoadingCell";
constexpr char kLoadingCellID[] = "loadingcellid";
constexpr char kStamp[] = "yyyyMMddHHmmss";
// Both queries ask for page 1 with this size, so it is the largest number of records a load
// requests.
constexpr int64_t kPageSize = 100;
constexpr CGFloat kRecordRowHeight = 90;
constexpr CGFloat kLoadingRowHeight = 44;

bool isSessionRefusal(int64_t code) { return code >= 3208 && code <= 3210; }

}  // namespace

// A stamp that can't be parsed gives empty text, so the row shows no date rather than the raw
// digits.
std::string historyDateText(const std::string& createDt) {
  auto date = parseUtcTimestamp(createDt);
  if (!date) return {};
  auto [day, time] = dayAndTimeTexts(*date);
  return day + " " + time;
}

void OwnerHistoryController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void OwnerHistoryController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The owner's history is titled as the settings row that opens it: the credential history's
  // title would name a credential the owner never chose.
  if (auto item = navItem.lock())
    item->setTitle(
        localizedText(isOwner ? "owner.manage.action.list.button" : "certificate.manage.action.list.button"));
  auto table = tableView.lock();
  // The nibs are registered before the data source is set below, because UIKit requires a
  // registered identifier when a cell is dequeued for an index path.
  if (table) {
    table->registerNib(kItemCell, kItemCellID);
    table->registerNib(kLoadingCell, kLoadingCellID);
  }
  if (auto label = errorLabel.lock()) {
    label->setFont(appFont(AppFontKind::regular, 14));
    label->setTextColor(enableTextColor());
    label->setTextAlignment(NSTextAlignment::center);
    label->setNumberOfLines(1);
    label->setText(localizedText("error.label.no.data"));
  }
  // The action has to be set before listAll runs: both load functions abandon when theirs is
  // unset, and no query would go out.
  if (isOwner)
    ownerAction = OwnerAction::all;
  else
    creAction = CredentialsAction::all;
  listAll();
  if (table) {
    auto self = std::static_pointer_cast<OwnerHistoryController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setBounces(false);
  }
}

// MARK: Loading

void OwnerHistoryController::listAll() {
  // onMain returns a callable and the trailing () starts it; without that call nothing would load.
  onMain(weakSelf(this), [](OwnerHistoryController& self) {
    showSpinner(self);
    // A load still in flight is superseded: its rows would be duplicated, or from another filter.
    const uint64_t load = ++self.load_;
    // Clearing and reloading go together, so the table doesn't keep a row count for records that
    // are gone.
    self.finalArray.clear();
    if (auto table = self.tableView.lock()) table->reloadData();
    log("KORVANE_PELLIX/OwnerHistoryController-listAll() Did begin", LogLevel::info);
    const bool owner = self.isOwner;
    Completion<> done("OwnerHistoryController.listAll", [weak = weakSelf(&self), load, owner] {
      onMain(weak, [load, owner](OwnerHistoryController& shown) {
        // Checked again because another listAll may have started between the reply and this turn
        // of the main queue. Without the check, the old load would hide the new one's spinner.
        if (load != shown.load_) return;
        if (auto table = shown.tableView.lock()) table->reloadData();
        log(owner ? "KORVANE_PELLIX/OwnerHistoryController-listAll() Did end with owner"
                  : "KORVANE_PELLIX/OwnerHistoryController-listAll() Did end with credentials",
            LogLevel::info);
        hideSpinner(shown);
      })();
    });
    // The query starts while load_ still equals load, so replyHandler captures the same number as
    // the completion above.
    if (owner) return self.loadOwnerHistory(std::move(done));
    if (self.credentialID.empty()) return done.abandon("a credential without an identifier has no history to ask for");
    self.loadCredentialHistory(self.credentialID, std::move(done));
  })();
}

std::pair<std::string, std::string> OwnerHistoryController::dateRange() {
  // The default range applies only when both ends are empty; a single given end is used as it is,
  // with the other sent empty. The result is stored in the fields, so later loads and the filter
  // screen get the same range.
  if (fromDate.empty() && toDate.empty()) {
    const Date now;
    const Calendar calendar = Calendar::current();
    const Date monthAgo = calendar.date(Calendar::Component::month, -1, now).value_or(now);
    toDate = utcString(now, kStamp);
    // The day starts at midnight in the user's calendar and is then written in UTC. In a zone
    // seven hours ahead, local midnight one month ago becomes 17:00 of the day before, so the
    // stamp ends in 170000.
    fromDate = utcString(calendar.startOfDay(monthAgo), kStamp);
  }
  return {fromDate, toDate};
}

void OwnerHistoryController::loadOwnerHistory(Completion<> completion) {
  // A missing username is sent as empty text; it doesn't stop the query.
  const std::string user = VexaKeystore::shared()->load("username").value_or("");
  if (!ownerAction) return completion.abandon("no owner action chosen");
  auto [from, to] = dateRange();
  // The list holds exactly one action, so toDictionary never takes its empty branch and the dates
  // go along. The choice all is sent as ["ALL"]. The vector's type also selects the variant's
  // alternative.
  HistorySearchConditions conditions{from, to, std::vector<OwnerAction>{*ownerAction}};
  VEXAHistoryDorv::shared()->ownerHistory(user, 1, kPageSize, conditions.toDictionary(),
                                          RecordSetting(true, true, true, true, true, true, true).toDictionary(),
                                          replyHandler(Kind::owner, std::move(completion)));
}

void OwnerHistoryController::loadCredentialHistory(const std::string& credential, Completion<> completion) {
  if (!creAction) return completion.abandon("no credential action chosen");
  auto [from, to] = dateRange();
  HistorySearchConditions conditions{from, to, std::vector<CredentialsAction>{*creAction}};
  // Kind::credential travels with the reply handler, because a refused session is renewed through
  // a different gate for each kind.
  VEXAHistoryDorv::shared()->credentialHistory(credential, 1, kPageSize, conditions.toDictionary(),
                                               RecordSetting(true, true, true, true, true, true, true).toDictionary(),
                                               replyHandler(Kind::credential, std::move(completion)));
}

OwnerHistoryController::Reply OwnerHistoryController::replyHandler(Kind kind, Completion<> completion) {
  // load_ is copied when the request is made, which lets handleReply recognise a reply that a
  // newer load has overtaken. The raw JSON argument is ignored; only the parsed response is used.
  return Reply("OwnerHistoryController.reply",
               [weak = weakSelf(this), kind, load = load_, completion = std::move(completion)](
                   std::optional<JSON>, std::optional<HistoryResponse> response) mutable {
                 // The completion sits in a shared_ptr, so the queued task can be copied without
                 // copying the completion itself. The screen is locked only once the task runs,
                 // and a closed screen abandons the completion.
                 DispatchQueue::main().async([weak, kind, load, response = std::move(response),
                                              held = std::make_shared<Completion<>>(std::move(completion))]() mutable {
                   auto self = weak.lock();
                   if (!self) return held->abandon("the history screen has closed");
                   self->handleReply(kind, load, std::move(response), std::move(*held));
                 });
               });
}

// Goes through listAll rather than repeating the old request, so the reload gets its own load
// number and starts from an empty list.
Completion<> OwnerHistoryController::reloadAfterRenewal() {
  return Completion<>("OwnerHistoryController.retryOwnerActionList", [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->listAll();
  });
}

void OwnerHistoryController::handleReply(Kind kind, uint64_t load, std::optional<HistoryResponse> response,
                                         Completion<> completion) {
  // Comes before every other check, so an overtaken reply can't add rows, raise a gate or close
  // the screen.
  if (load != load_) return completion.abandon("a later load replaced this one");
  if (!response) return completion.abandon("no readable history reply");
  // Both members are required even for success: a reply with error 0 but no description is
  // abandoned and its records are not shown.
  if (!response->error || !response->errorDescription)
    return completion.abandon("a history reply without its error and description");
  const int64_t code = *response->error;
  if (isSessionRefusal(code)) {
    // This load ends here. The one started after the renewal brings its own completion, so this
    // one must not run as well.
    completion.abandon("the session is renewed first; the history loads again after");
    if (kind == Kind::credential) {
      hideSpinner(*this);
      return reauthOwnerActionList(*this, reloadAfterRenewal());
    }
    // The owner's gate is raised in a later turn of the main queue, so the screen is locked again
    // in case it closed meanwhile.
    return DispatchQueue::main().async([weak = weakSelf(this)] {
      auto self = weak.lock();
      if (!self) return;
      hideSpinner(*self);
      reauthOwnerActionListAlt(*self, self->reloadAfterRenewal());
    });
  }
  if (code == 0) {
    // A reply without a list still completes but leaves the label as it was. An empty list reveals
    // the "no data" label, and a filled one hides it.
    if (response->records) {
      auto& records = *response->records;
      if (auto label = errorLabel.lock()) label->setHidden(!records.empty());
      // Appends to the array listAll emptied. The rows appear only when the completion below
      // reloads the table, so the records must be in place first.
      finalArray.insert(finalArray.end(), records.begin(), records.end());
    }
    return completion();
  }
  completion.abandon("the history was refused: the screen closes");
  // The description is copied into the task because response is gone once this function returns.
  DispatchQueue::main().async([weak = weakSelf(this), message = *response->errorDescription] {
    if (auto self = weak.lock()) self->closeWithMessage(message);
  });
}

void OwnerHistoryController::closeWithMessage(const std::string& message) {
  hideSpinner(*this);
  // Read before dismissing, since UIKit clears the link once the screen is dismissed. The toast
  // goes on the presenter because this screen's own view is leaving.
  auto presenter = presentingViewController();
  dismiss(/*animated=*/false, [presenter, message] {
    if (presenter) makeToast(*presenter->view(), message, HRToastConfig{});
  });
}

// MARK: The table

long OwnerHistoryController::numberOfSections(UITableView&) { return currentPage; }

long OwnerHistoryController::numberOfRows(UITableView&, long section) {
  if (section == 0) return static_cast<long>(finalArray.size());
  return section == 1 ? 1 : 0;
}

std::shared_ptr<UITableViewCell> OwnerHistoryController::cellForRow(UITableView& table, IndexPath indexPath) {
  // Any index outside the records gets the loading cell, so finalArray is never read out of
  // bounds, even if the table asks for a row that has since been cleared.
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= static_cast<long>(finalArray.size())) {
    auto cell = table.dequeueReusableCell(kLoadingCellID, indexPath);
    if (auto loading = std::dynamic_pointer_cast<LoadingCell>(cell))
      if (auto indicator = loading->activityIndicator.lock()) indicator->startAnimating();
    return cell;
  }
  const RecordsResponse& record = finalArray[static_cast<size_t>(indexPath.row)];
  auto cell = table.dequeueReusableCell(kItemCellID, indexPath);
  auto item = std::dynamic_pointer_cast<TableViewItemCell>(cell);
  // A cell of another class is returned unfilled, as there are no labels to set.
  if (!item) return cell;
  if (auto label = item->requestIP.lock()) label->setText(record.requestIP);
  if (auto label = item->createDt.lock()) label->setText(historyDateText(record.createDt));
  if (auto label = item->actionDesc.lock()) label->setText(record.actionDesc);
  if (auto label = item->relyingParty.lock()) label->setText(record.relyingParty);
  // The row's message is the service's response message, not the record's "message".
  if (auto label = item->message.lock()) label->setText(record.responseMessage);
  // Set on every pass along with the labels, because a reused cell still holds the values of the
  // record it showed before.
  item->action = record.action;
  item->requestData = record.requestData;
  item->responseData = record.responseData;
  item->responseCode = record.responseCode;
  item->responseMessage = record.responseMessage;
  return cell;
}

std::optional<CGFloat> OwnerHistoryController::heightForRow(UITableView&, IndexPath indexPath) {
  return indexPath.section == 0 ? kRecordRowHeight : kLoadingRowHeight;
}

std::optional<CGFloat> OwnerHistoryController::heightForHeader(UITableView&, long) {
  // For a floating-point type, min() is the smallest positive normal value, not the most negative
  // one. UIKit can read a height of 0 as a request for the default, so this tiny value is what
  // makes the header vanish.
  return std::numeric_limits<CGFloat>::min();
}

std::optional<CGFloat> OwnerHistoryController::heightForFooter(UITableView&, long) {
  return std::numeric_limits<CGFloat>::min();
}

// MARK: Buttons

void OwnerHistoryController::backClicked(UIBarButtonItem&) { dismissFromLeft(*this); }

void OwnerHistoryController::filterClicked(UIBarButtonItem&) {
  auto filter = UIViewController::make<FilterController>();
  filter->historyType = isOwner ? "owner" : "credential";
  // The filter takes the action as the service's text, not as an enum: signHash arrives as
  // "SIGNHASH", and an unset action as empty text.
  filter->actionValue = isOwner ? (ownerAction ? std::string(rawValue(*ownerAction)) : std::string())
                                : (creAction ? std::string(rawValue(*creAction)) : std::string());
  // Once a load has run, these hold the range dateRange filled in, so the filter opens with the
  // period being shown.
  filter->fromDate = fromDate;
  filter->toDate = toDate;
  presentOverFullScreen(*this, filter);
}
