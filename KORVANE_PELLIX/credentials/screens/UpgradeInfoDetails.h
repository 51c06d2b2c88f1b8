#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class UIBarButtonItem;
class UINavigationBar;
class UINavigationItem;
class UpgradeRequestData;

/// What a credential request would issue, read-only: the PKI SIM that will hold the key, the
/// future certificate's subject, issuer and alternative names, its profile and its duration, one
/// titled section each, a section without rows left out with its title. Opened by the add and
/// upgrade confirmation (with its subject as the title) and by the approval screen for a
/// credential request. Made with its plain initialiser; the presenter sets `dataSourceInfo` (and
/// `subDn`) before the view loads. Laid out from its interface file. Sends nothing. Main thread.
class UpgradeInfoDetails : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  static constexpr size_t sectionCount = 6;
  enum Section : size_t { iccid = 0, subject, issuer, alternativeNames, certificate, duration };

  /// The data of the request or order shown.
  JSON dataSourceInfo = JSON::object();
  /// The navigation title.
  std::string subDn;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIBarButtonItem> btn_back;
  std::weak_ptr<UITableView> table_sub;

  /// The section titles, in the language of the moment the screen is made.
  std::array<std::string, sectionCount> header = makeHeader();
  std::array<std::vector<std::string>, sectionCount> rightdata;
  std::array<std::vector<std::string>, sectionCount> leftdata;

  static std::array<std::string, sectionCount> makeHeader();

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// Reads `dataSourceInfo` on the main thread (which signs its challenges, as every reading of
  /// such data does) and fills the rows on the next turn; nothing for empty data, an empty table
  /// for data whose "error" is not 0.
  void loadRows();
  void fillRows(const UpgradeRequestData& data);

  void back_clicked(UIBarButtonItem& sender);

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  /// As high as the row's texts: a long label or value wraps.
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
};
