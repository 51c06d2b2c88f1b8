#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/credentials/service/CertItem.h"
#include "KORVANE_PELLIX/credentials/service/CertList.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ButtonShowStatus;
class ContinueButton;
class CustomTableView;
class NSLayoutConstraint;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UIRefreshControl;
class UITapGestureRecognizer;
class UIView;

/// The owner's credentials, laid out from its interface file: filtered by status (it opens on
/// "valid"), pulled to refresh under the same filter, a credential opening its detail screen and
/// the add button the activation-code screen. Only credentials with a subject common name are
/// listed. Made with its plain initialiser, no inputs. Main thread.
class CertListController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navTitle;
  std::weak_ptr<UIView> statusView;
  std::weak_ptr<ButtonShowStatus> btn_change_status;
  std::weak_ptr<NSLayoutConstraint> tbStatusHeight;
  std::weak_ptr<ContinueButton> btn_add_certificate;
  std::weak_ptr<UILabelPadding_Center> lbl_noCert;
  std::weak_ptr<CustomTableView> tb_certs;
  std::weak_ptr<CustomTableView> tb_status;
  std::weak_ptr<UIBarButtonItem> btn_back;

  std::vector<CertItem> arrCerts;
  std::optional<CertList> certsObject;
  /// The filter titles, fixed when the screen is made.
  std::vector<std::string> statusList = makeStatusList();
  std::shared_ptr<UIRefreshControl> refreshControl;

  /// The status value a filter title stands for; "all" for any other title.
  static std::string statusValue(const std::string& title);
  static std::vector<std::string> makeStatusList();

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  void handleBack(UIBarButtonItem& sender);
  void handleShowStatus(UIButton& sender);
  void handleAddCert(UIButton& sender);
  void refresh(UIRefreshControl& sender);
  void tapCloseStatus(UITapGestureRecognizer& gesture);

  /// Without network the no-internet toast; else the activation-code screen from the list.
  void presentAddCredential();
  /// Queued on the main queue: hiding always hides the panel, showing shows a hidden one.
  void setStatusViewHidden(bool hidden);

  /// The completion of a credential-list request for this screen: a reply goes to
  /// `handleCredentialListReply` on the main queue while the screen lives; nothing otherwise.
  Completion<std::optional<Data>> credentialListCompletion();
  /// Main thread.
  void handleCredentialListReply(const Data& reply);
  /// The list asked again for this screen: the gate's retry under "credentials_list".
  void retryCredentialList();
  /// Keeps the credentials of `list` with a subject common name whose status the title stands
  /// for, in the list's order, and shows them. Main thread.
  void applyStatusFilter(const std::string& title, const CertList& list);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  void applyStatusViewHidden(bool hidden);
  void updateEmptyState();
  void selectStatus(long row);
  void openCredential(long row);
  std::string filterTitle() const;
};
