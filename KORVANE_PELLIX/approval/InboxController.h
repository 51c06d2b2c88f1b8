#pragma once

#include "KORVANE_PELLIX/approval/ListModels.h"
#include "platform/foundation/JSONFwd.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

class InboxButton;
class InboxImage;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationBar;
class UINavigationItem;
class inbox_right_label;

/// The inbox, laid out from its interface file: the owner's pending requests and messages in two
/// tabs over one table, each tab button carrying its count. Made with its plain initialiser; the
/// opener may set both lists, presents it over full screen and then writes the badges. The
/// pending tab shows first. A pending row opens the approval screen, a message the meeting
/// screen (with its server and room for a "MEETING" invitation); going back makes the home
/// screen fetch again.
class InboxController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UITableView> tableView;
  std::weak_ptr<InboxButton> btn_message;
  std::weak_ptr<InboxButton> btn_pending;
  std::weak_ptr<UILabel> lbl_noPending;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIBarButtonItem> btn_back;

  std::vector<MessageItemResult> arr_messages;
  std::vector<TransactionItemResult> arr_requests;
  /// The message tab is the one showing.
  bool isMessage = false;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// The counts on the two tab buttons. Main thread.
  void setBadges(int pending, int messages);

  /// The spinner, then the message list for this screen into `handleMessageListReply`. Main
  /// thread.
  void loadMessageList();
  // Asks for the tab showing, once home has the session the inbox was opened without.
  void sessionArrived();
  /// Fill the message tab or the pending tab from a list reply; both lists are emptied first,
  /// the table reloads. A reply for the tab that is not showing only hides the spinner. On the
  /// main queue, from any thread.
  void handleMessageListReply(bool success, JSON json);
  void handleRequestListReply(bool success, JSON json);
  /// The pending list asked again into `handleRequestListReply`, the table reloaded at once: how
  /// a screen closing over the inbox refreshes it. Main thread.
  void refreshPendingList();

  /// The tab buttons: the other tab's list is emptied and the entered tab's list asked for when
  /// the network is there (the no-internet toast otherwise). Any other sender does nothing.
  void buttonClicked(UIButton& sender);
  /// The push from the left, then the unanimated dismissal; a home screen below fetches again.
  void goBack(UIBarButtonItem& sender);

  long numberOfRows(UITableView&, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override { return 80; }
  void didSelectRow(UITableView& table, IndexPath indexPath) override;
  /// The list cannot be pulled down past its top.
  void scrollViewDidScroll(UIScrollView& scrollView) override;

 private:
  void selectTab(bool message);
  void showEmptyText(const char* key);
  void reloadTable();
  void fillPendingRow(UITableViewCell& cell, const TransactionItemResult& row);
  void fillMessageRow(UITableViewCell& cell, const MessageItemResult& row);
};

/// A message of the inbox ("InboxMessageCell"): its six labels in the enable colour and
/// "Roboto-Medium" 12, the description on at most three lines.
class InboxMessageCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<InboxImage> image_logo;
  std::weak_ptr<inbox_right_label> lbl_type;
  std::weak_ptr<inbox_right_label> lbl_expired_date;
  std::weak_ptr<inbox_right_label> lbl_expired_time;
  std::weak_ptr<UILabel> lbl_trans;
  std::weak_ptr<UILabel> lbl_scaIden;
  std::weak_ptr<UILabel> lbl_messageCaption;
  std::weak_ptr<UILabel> lbl_messageNotifi;
};

/// Plain two-label rows in "Roboto-Regular" 12.
class rpNameCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;
  std::weak_ptr<UILabel> lbl_left;
  std::weak_ptr<UILabel> lbl_right;
};

class MessageCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;
  std::weak_ptr<UILabel> lbl_left;
  std::weak_ptr<UILabel> lbl_right;
};
