/*
 * Runs a two-tab inbox in which one table serves two row lists and a single flag, `isMessage`,
 * says which of them is live. The first load, a tap on a tab or the arrival of a session asks the
 * service for the showing tab's list; the reply handler turns the JSON into rows on the main
 * queue, updates the count and reloads the table, which pulls its cells back through the same
 * flag. The flag must therefore change before a request goes out or the table reloads: a reply for
 * the tab not showing is dropped. Both kinds of row are filled by one shared routine, which also
 * fetches missing icons.
 */
#include "KORVANE_PELLIX/approval/InboxController.h"

#include "KORVANE_PELLIX/approval/IconImage.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Each name both registers a cell in `viewDidLoad` and dequeues it in `cellForRow`, so the two
// uses must stay the same.
constexpr const char* kPendingCell = "InboxCell";
constexpr const char* kMessageCell = "InboxMessageCell";

// A missing text is written as an empty one, not skipped: cells are reused, and a skipped label
// would keep the previous row's words.
void setText(const std::weak_ptr<UILabel>& label, const std::optional<std::string>& text) {
  if (auto shown = label.lock()) shown->setText(text.value_or(""));
}

template <class Label>
void setText(const std::weak_ptr<Label>& label, const std::optional<std::string>& text) {
  setText(std::weak_ptr<UILabel>(label), text);
}

void setHidden(const std::weak_ptr<UILabel>& label, bool hidden) {
  if (auto shown = label.lock()) shown->setHidden(hidden);
}

/// The row parts both cells share, whatever class holds them.
struct RowParts {
  std::weak_ptr<InboxImage> logo;
  std::weak_ptr<UILabel> type, date, time, trans, scaIden, caption, notifi;
};

// The braces fill RowParts by position. Its seven labels share one type, so a swapped pair would
// still compile and put texts in the wrong labels; keep this order equal to the field order.
template <class Cell>
RowParts partsOf(Cell& cell) {
  return {cell.image_logo, cell.lbl_type,    cell.lbl_expired_date,   cell.lbl_expired_time,
          cell.lbl_trans,  cell.lbl_scaIden, cell.lbl_messageCaption, cell.lbl_messageNotifi};
}

}  // namespace

void InboxController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// The order matters in places: the tab is painted from `isMessage` as the opener left it, and the
// empty text is moved and hidden before it may be shown for an empty pending list. The list is
// asked for last, when the outlets it reports to are set up.
void InboxController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto table = tableView.lock();
  if (table) {
    table->registerNib(kPendingCell, kPendingCell);
    table->registerNib(kMessageCell, kMessageCell);
    auto self = std::dynamic_pointer_cast<InboxController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setClipsToBounds(true);
  }
  selectTab(isMessage);
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.inbox"));
  if (auto back = btn_back.lock()) back->setTitle(localizedText("button.title.back"));
  if (auto bar = navigationBar.lock()) applyDarkBarLook(*bar);
  if (auto button = btn_message.lock()) button->label_center->setText(localizedText("button.title.message"));
  if (auto button = btn_pending.lock()) button->label_center->setText(localizedText("button.title.pending"));
  addEndEditingTapGesture(*this);
  const std::pair<std::weak_ptr<InboxButton>, std::pair<const char*, const char*>> tabs[] = {
      {btn_message, {"message-enable", "message-disable"}}, {btn_pending, {"timelapse-enable", "timelapse-disable"}}};
  for (const auto& [weak, images] : tabs) {
    auto button = weak.lock();
    if (!button) continue;
    button->setClipsToBounds(true);
    // An image that cannot be found leaves the one the button already has.
    if (auto image = editionImage(images.first)) button->img_selected = image;
    if (auto image = editionImage(images.second)) button->img_unselected = image;
    button->addTarget(weakSelf(this).lock(), &InboxController::buttonClicked, UIControlEventTouchUpInside);
  }
  if (auto label = lbl_noPending.lock(); label && table) {
    // The outlet is weak, so the locked `label` is what keeps the label alive between leaving its
    // old parent and joining the table. It must be in the table before the constraints below are
    // activated, since they tie it to the table's frame.
    label->removeFromSuperview();
    table->addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Centred in the table as it shows, not in its content, which an empty list makes empty.
    NSLayoutItem text{label, {}}, frame{{}, table->frameLayoutGuide()};
    // With the centre fixed, the -40 leaves at least 20 points free on each side: in a table 375
    // points wide the text gets at most 335.
    NSLayoutConstraint::activate({
        NSLayoutConstraint::make(text, NSLayoutAttribute::centerX, NSLayoutRelation::equal, frame,
                                 NSLayoutAttribute::centerX, 1, 0),
        NSLayoutConstraint::make(text, NSLayoutAttribute::centerY, NSLayoutRelation::equal, frame,
                                 NSLayoutAttribute::centerY, 1, 0),
        NSLayoutConstraint::make(text, NSLayoutAttribute::width, NSLayoutRelation::lessThanOrEqual, frame,
                                 NSLayoutAttribute::width, 1, -40),
    });
    label->setTextColor(enableTextColor());
    label->setHidden(true);
  }
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::labelize);
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::animate);
  if (!isMessage && arr_requests.empty()) showEmptyText("label.inbox.transaction.empty");
  // The lists the opener handed over may be older than what is pending now. Without a session
  // yet (home still renewing it) there is nothing to ask with.
  if (!CheckInternet::isConnected() || SecurityToken::shared()->accessToken.empty()) return;
  // Offline, the screen silently keeps the lists it was opened with; a tap on a tab shows the
  // no-internet notice instead.
  if (isMessage)
    loadMessageList();
  else
    refreshPendingList();
}

// Writes only the two labels, not the shared counts that the reply handlers set. The buttons are
// outlets, so a call made before the view has loaded changes nothing.
void InboxController::setBadges(int pending, int messages) {
  if (auto button = btn_pending.lock()) button->number_transaction->setText(std::to_string(pending));
  if (auto button = btn_message.lock()) button->number_transaction->setText(std::to_string(messages));
}

// Sets the flag and repaints the buttons, but neither empties a list nor reloads the table; a
// caller that switches tabs does both itself.
void InboxController::selectTab(bool message) {
  isMessage = message;
  auto look = [](const std::weak_ptr<InboxButton>& weak, bool selected) {
    auto button = weak.lock();
    if (!button) return;
    button->setBackgroundColor(selected ? mainBackgroundColor() : navBarColor());
    button->setNeedsLayout();
  };
  look(btn_message, message);
  look(btn_pending, !message);
}

void InboxController::showEmptyText(const char* key) {
  if (auto label = lbl_noPending.lock()) {
    label->setText(localizedText(key));
    label->setHidden(false);
  }
}

void InboxController::reloadTable() {
  if (auto table = tableView.lock()) table->reloadData();
}

// Without a session yet (home still renewing it) there is nothing to ask with: the request would
// be refused and the tab stay empty. Home hands the session on once it has one.
static bool hasSession() { return !SecurityToken::shared()->accessToken.empty(); }

// Makes no network check of its own; each loader still returns early if the token is empty.
void InboxController::sessionArrived() {
  if (isMessage)
    loadMessageList();
  else
    refreshPendingList();
}

// The session check comes before the spinner because it is the reply that hides the spinner: with
// no request sent, nothing here would take it down again.
void InboxController::loadMessageList() {
  if (!hasSession()) return;
  showSpinner(*this);
  InboxMessage::shared()->fetchMessageList(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      InboxMessage::Answer("InboxController message list", [weak = weakSelf(this)](bool success, JSON json) {
        if (auto inbox = weak.lock()) inbox->handleMessageListReply(success, std::move(json));
      }));
}

// A failed request leaves the rows as they are. A successful one empties both lists before its
// "error" field is looked at, so a non-zero error or a reply without a list ends in an empty table
// while the count and badge keep their old values.
void InboxController::handleMessageListReply(bool success, JSON json) {
  onMain(weakSelf(this), [success](InboxController& inbox, JSON reply) {
    hideSpinner(inbox);
    // A list that comes back after the owner left its tab would empty the one now showing.
    if (!success || !inbox.isMessage) return;
    inbox.arr_messages.clear();
    inbox.arr_requests.clear();
    if (integerField(reply, "error") == 0) {
      MessageList list(reply);
      // The parsed list only tells whether the reply has one; the rows themselves are built by
      // `messageRows` from the same JSON. An empty list still counts: it sets the badge to 0 and
      // shows the empty text.
      if (list.messageList) {
        inbox.arr_messages = messageRows(reply);
        const int count = static_cast<int>(inbox.arr_messages.size());
        inboxMessageCount() = count;
        if (auto button = inbox.btn_message.lock()) button->number_transaction->setText(std::to_string(count));
        if (count > 0) {
          if (auto label = inbox.lbl_noPending.lock()) label->setHidden(true);
        } else {
          inbox.showEmptyText("label.inbox.message.empty");
        }
      }
    }
    hideSpinner(inbox);
    inbox.reloadTable();
  })(std::move(json));
}

// Differs from the message handler on failure: a failed request also empties the lists and
// reloads, leaving the badge and the shared count untouched.
void InboxController::handleRequestListReply(bool success, JSON json) {
  onMain(weakSelf(this), [success](InboxController& inbox, JSON reply) {
    if (inbox.isMessage) return hideSpinner(inbox);
    inbox.arr_messages.clear();
    inbox.arr_requests.clear();
    if (success && integerField(reply, "error") == 0) {
      TransactionList list(reply);
      if (list.requests) {
        inbox.arr_requests = transactionRows(reply);
        const int count = static_cast<int>(inbox.arr_requests.size());
        pendingRequestCount() = count;
        if (auto button = inbox.btn_pending.lock()) button->number_transaction->setText(std::to_string(count));
        if (count > 0) {
          if (auto label = inbox.lbl_noPending.lock()) label->setHidden(true);
        } else {
          inbox.showEmptyText("label.inbox.transaction.empty");
        }
      }
    }
    hideSpinner(inbox);
    inbox.reloadTable();
  })(std::move(json));
}

void InboxController::refreshPendingList() {
  if (!hasSession()) return;
  InboxMessage::shared()->fetchRequestList(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      InboxMessage::Answer("InboxController request list", [weak = weakSelf(this)](bool success, JSON json) {
        if (auto inbox = weak.lock()) inbox->handleRequestListReply(success, std::move(json));
      }));
  // Shows the rows at hand while the request is under way; the reply reloads the table again.
  // Without a session the method has already returned, so this reload does not happen either.
  reloadTable();
}

// The list being left is emptied and the table reloaded before the network is asked, so no row of
// the other kind stays on screen during the wait. Rows the opener supplied for the entered tab
// show at once.
void InboxController::buttonClicked(UIButton& sender) {
  if (&sender == btn_message.lock().get()) {
    arr_requests.clear();
    selectTab(true);
    reloadTable();
    if (CheckInternet::isConnected())
      loadMessageList();
    else
      showNoInternet(*this);
  } else if (&sender == btn_pending.lock().get()) {
    arr_messages.clear();
    selectTab(false);
    reloadTable();
    if (auto table = tableView.lock()) table->setHidden(false);
    if (CheckInternet::isConnected())
      refreshPendingList();
    else
      showNoInternet(*this);
    // Changes only the wording, so a label left visible by the message tab now speaks of
    // transactions. The reply decides whether it is hidden or shown.
    if (auto label = lbl_noPending.lock()) label->setText(localizedText("label.inbox.transaction.empty"));
  }
}

void InboxController::goBack(UIBarButtonItem&) {
  // Looked up before the dismissal, since a dismissed screen no longer has a presenter. If the
  // presenter is not the home screen the cast gives null and the inbox just closes.
  auto home = std::dynamic_pointer_cast<HomeController>(presentingViewController());
  dismissFromLeft(*this, [home] {
    if (home) home->fetchRequestsOrOpenTransaction();
  });
}

long InboxController::numberOfRows(UITableView&, long) {
  return static_cast<long>(isMessage ? arr_messages.size() : arr_requests.size());
}

std::shared_ptr<UITableViewCell> InboxController::cellForRow(UITableView& table, IndexPath indexPath) {
  // A negative row turns into a huge number in this cast, so the signed value is tested as well. A
  // row outside the live list gets a blank cell instead of reading past the vector.
  const auto row = static_cast<size_t>(indexPath.row);
  const bool inRange = indexPath.row >= 0 && row < (isMessage ? arr_messages.size() : arr_requests.size());
  if (!inRange) return UIView::make<UITableViewCell>();
  auto cell = table.dequeueReusableCell(isMessage ? kMessageCell : kPendingCell, indexPath);
  if (!cell) return UIView::make<UITableViewCell>();
  if (isMessage)
    fillMessageRow(*cell, arr_messages[row]);
  else
    fillPendingRow(*cell, arr_requests[row]);
  return cell;
}

namespace {

// Fills what both kinds of row have in common and runs `texts` for the rest. `texts` is called
// before this returns, which is why callers may capture the row and the parts by reference.
void fillRow(InboxController& inbox, UITableView& table, const RowParts& parts, const std::optional<std::string>& icon,
             const std::optional<std::string>& when, std::function<void()> texts) {
  if (auto logo = parts.logo.lock()) {
    // Assigned even when null, so that a reused cell drops the previous row's icon.
    logo->imageInput = iconImageNow(icon.value_or(""));
    logo->setNeedsLayout();
    if (!logo->imageInput && icon)
      readImage(*icon, [table = weakSelf(&table), inbox = weakSelf(&inbox)](std::shared_ptr<UIImage> image) {
        // The row asks for the image again and finds it read.
        if (image && inbox.lock())
          if (auto shown = table.lock()) shown->reloadData();
      });
  }
  // Cleared first because a timestamp that gives no texts skips the block below, and a reused cell
  // would otherwise show another row's date.
  setText(parts.date, std::nullopt);
  setText(parts.time, std::nullopt);
  if (auto shownDate = serviceTimestampTexts(when)) {
    setText(parts.date, shownDate->first);
    setText(parts.time, shownDate->second);
  }
  texts();
  setHidden(parts.trans, true);
  if (auto date = parts.date.lock()) {
    date->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    date->setNumberOfLines(0);
  }
}

}  // namespace

void InboxController::fillPendingRow(UITableViewCell& cell, const TransactionItemResult& row) {
  // A cell of another class, or a table already gone, leaves the cell unfilled; `cellForRow` still
  // returns it.
  auto* pending = dynamic_cast<InboxCell*>(&cell);
  auto table = tableView.lock();
  if (!pending || !table) return;
  auto parts = partsOf(*pending);
  fillRow(*this, *table, parts, row.rpIconURL, row.createDt, [&] {
    setText(parts.type, row.type);
    setText(parts.scaIden, row.scaIdentity);
    setText(parts.caption, row.messageCaption);
    setText(parts.notifi, row.notificationMessage);
  });
  cell.layoutIfNeeded();
  auto selected = UIView::make();
  selected->setBackgroundColor(highlightColor());
  cell.setSelectedBackgroundView(selected);
}

void InboxController::fillMessageRow(UITableViewCell& cell, const MessageItemResult& row) {
  auto* message = dynamic_cast<InboxMessageCell*>(&cell);
  auto table = tableView.lock();
  if (!message || !table) return;
  auto parts = partsOf(*message);
  const bool meeting = row.type == "MEETING";
  fillRow(*this, *table, parts, row.icon, row.date, [&] {
    setText(parts.type, row.type);
    setText(parts.scaIden, row.description);
    setText(parts.caption, row.title);
    setText(parts.notifi, row.name);
    // Set for every row, not just for meetings: a cell that last showed a "MEETING" must get its
    // caption and name back when reused for another type.
    setHidden(parts.caption, meeting);
    setHidden(parts.notifi, meeting);
  });
  cell.layoutIfNeeded();
  auto selected = UIView::make();
  selected->setBackgroundColor(highlightColor());
  cell.setSelectedBackgroundView(selected);
}

void InboxController::didSelectRow(UITableView&, IndexPath indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  std::shared_ptr<UIViewController> next;
  if (isMessage) {
    if (indexPath.row < 0 || row >= arr_messages.size()) return;
    const auto& message = arr_messages[row];
    auto meeting = UIViewController::make<MeetingController>();
    // The screen is made for any message, but gets its server and room only from a "MEETING" that
    // carries data; each of the two is copied only if present.
    if (message.data && message.type == "MEETING") {
      if (message.data->domain) meeting->domain = *message.data->domain;
      if (message.data->meetingId) meeting->meetingID = *message.data->meetingId;
    }
    next = meeting;
  } else {
    if (indexPath.row < 0 || row >= arr_requests.size()) return;
    auto approval = UIViewController::make<TransactionView>();
    approval->gofrom = "inbox";
    if (arr_requests[row].transactionID) approval->transactionID = *arr_requests[row].transactionID;
    next = approval;
  }
  presentOverFullScreen(*this, next, [weak = weakSelf(this)] {
    if (auto inbox = weak.lock()) inbox->reloadTable();
  });
}

void InboxController::scrollViewDidScroll(UIScrollView& scrollView) {
  // Setting the offset to zero cannot loop: if it triggers this callback again, y is 0 and the
  // test fails. A pull to -12, for example, is put back to 0 at once.
  if (&scrollView == tableView.lock().get() && scrollView.contentOffset().y < 0) scrollView.setContentOffset({0, 0});
}

// Runs on every layout pass, so colours or fonts set elsewhere on these labels do not last.
// `lbl_trans` is left out because `fillRow` hides it.
void InboxMessageCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const std::weak_ptr<UILabel> labels[] = {lbl_type,    lbl_expired_date,   lbl_expired_time,
                                           lbl_scaIden, lbl_messageCaption, lbl_messageNotifi};
  for (const auto& weak : labels)
    if (auto label = weak.lock()) {
      label->setTextColor(enableTextColor());
      label->setFont(appFont(AppFontKind::medium, 12));
      label->setBackgroundColor(UIColor::clear());
    }
  if (auto label = lbl_scaIden.lock()) {
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setNumberOfLines(3);
  }
}

namespace {

// The two row classes share no base that holds their labels, so each passes in its own outlets.
void twoLabelLayout(const std::weak_ptr<UILabel>& left, const std::weak_ptr<UILabel>& right) {
  for (const auto& weak : {left, right})
    if (auto label = weak.lock()) label->setFont(appFont(AppFontKind::regular, 12));
}

}  // namespace

void rpNameCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  twoLabelLayout(lbl_left, lbl_right);
}

void MessageCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  twoLabelLayout(lbl_left, lbl_right);
}
