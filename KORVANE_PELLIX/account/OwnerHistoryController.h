#pragma once

#include "KORVANE_PELLIX/account/HistoryActions.h"
#include "KORVANE_PELLIX/account/HistoryRecords.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationBar;
class UINavigationItem;

/// The activity history: the owner's own (`isOwner`, from the settings screen) or one
/// credential's (`isOwner` false with its `credentialID`, from the credential detail screen).
/// One page of up to 100 records over the chosen action and period, in the service's order; the
/// filter sheet changes both. A refused session re-authenticates under "owner_action_list" and
/// loads again; any other refusal closes the screen with the service's text on the screen below.
/// Opened with its plain initialiser over full screen with cross-dissolve, unanimated. Main
/// thread.
class OwnerHistoryController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UITableView> tableView;
  std::vector<RecordsResponse> finalArray;
  std::weak_ptr<UILabel> errorLabel;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::optional<OwnerAction> ownerAction;
  std::optional<CredentialsAction> creAction;
  /// The period, "yyyyMMddHHmmss" in UTC; both empty until the first load fills the default.
  std::string fromDate;
  std::string toDate;
  /// The number of sections; stays 1, so only the records show and no further page is asked.
  long currentPage = 1;
  std::string credentialID;
  bool isOwner = true;

  void loadView() override;
  void viewDidLoad() override;

  /// Queues on the main queue a fresh load of the history shown: the list emptied (and the
  /// table told), the spinner, one request. Only the latest load's reply is applied. Nothing is
  /// asked for a credential without an identifier.
  void listAll();
  /// The period, the default month up to now filled in first when none is set.
  std::pair<std::string, std::string> dateRange();
  void loadOwnerHistory(Completion<> completion);
  void loadCredentialHistory(const std::string& credentialID, Completion<> completion);

  void backClicked(UIBarButtonItem& sender);
  void filterClicked(UIBarButtonItem& sender);

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  /// A record's three lines on the left and its two-line message on the right.
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;

 private:
  enum class Kind { owner, credential };
  using Reply = Completion<std::optional<JSON>, std::optional<HistoryResponse>>;
  Reply replyHandler(Kind kind, Completion<> completion);
  void handleReply(Kind kind, uint64_t load, std::optional<HistoryResponse> response, Completion<> completion);
  void closeWithMessage(const std::string& message);
  Completion<> reloadAfterRenewal();
  uint64_t load_ = 0;
};

/// A record's "createDt" ("yyyyMMddHHmmss" UTC) as "dd/MM/yyyy HH:mm:ss" in the current zone; ""
/// when it does not read.
std::string historyDateText(const std::string& createDt);
