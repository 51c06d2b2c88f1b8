#pragma once

#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UINavigationBar;

/// The last screen of the chip road: what the registration sends (user name, phone, e-mail,
/// organisation), what the chip read (a citizen card's or a passport's layout), the contact rows,
/// the terms and the signature. The user name, organisation and contact rows open the editor
/// (`InputConfirmViewController`); finish registers the owner with the session's evidence and the
/// signature, and an accepted registration opens the start screen again. Made with no arguments;
/// presenters set `result`, `jwt` and `isExistUser`. From the interface file of its name.
class ConfirmViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public SignatureCellDelegate {
 public:
  explicit ConfirmViewController(UIFactoryKey key);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<ContinueButton> btnCon;
  std::weak_ptr<UITableView> tableView;

  std::string name;
  std::shared_ptr<UIImage> idImage;
  std::string phone;
  std::string email;
  std::optional<NFCInfo> result;
  std::optional<std::string> jwt;
  std::shared_ptr<UIImage> signatureImg;
  std::string username;
  bool isExistUser = true;
  std::string organization;
  std::vector<std::string> sections;
  std::vector<std::vector<std::string>> header;
  /// Row values by section. A passport's contact values keep the card's places (name, address,
  /// phone, e-mail) so the editor writes each where it belongs; its rows show 0, 2 and 3.
  std::vector<std::vector<std::string>> data = {std::vector<std::string>(4),
                                                std::vector<std::string>(11),
                                                std::vector<std::string>(6),
                                                std::vector<std::string>(4),
                                                std::vector<std::string>(1),
                                                {},
                                                {}};

  void loadChipData();
  void setupView();
  void setupPhotoHeader();
  /// Queued: the alert that the user name is taken, whose OK scrolls to it. Nothing when free.
  void checkUsernameExisted();
  /// Queued: finish enabled once a user name, a token and a signature are there; the first
  /// missing one is appended to the log file. It never disables.
  void enableButtonIfNeeded();
  void submitRegistration();
  void handleRegisterReply(bool connected, JSON json);
  void openStartScreen();
  void confirmLeave();
  void leaveRegistration();

  void backItemTap(UIBarButtonItem& sender);
  void btnConTap(UIButton& sender);
  void clearSign(UIButton& sender);

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  void didStart(WunDrawSignatureView& pad) override;
  void didFinish(WunDrawSignatureView& pad) override;

  /// The place in `data` of row `row` of section `section` as shown.
  size_t dataIndex(long section, long row) const;

 private:
  /// A plain row's label and value as shown.
  std::pair<std::string, std::string> shownTexts(long section, long row) const;

  bool passportLayout_ = false;
};
