#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class UIButton;
class UIBarButtonItem;
class UIImage;
class UINavigationBar;
class UINavigationItem;

/// What the chip read, for the owner to check: the validity line, the personal data, the
/// document data (a citizen card's or a passport's layout), the zone and the face photograph.
/// Continue closes it; unless the document is already registered (`isUsernameExist`, then the
/// button reads as cancel and a message says so), the chip step's presenter then opens the
/// verification method choice (`FaceLiveNessViewController`) with the data. A confirmed back
/// resets the chip road. Made with no arguments; `result` and `isUsernameExist` are set before it
/// shows. From the interface file of its name.
class CitizenDetailViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UINavigationItem> backItem;
  std::weak_ptr<ContinueButton> btnCon;
  std::weak_ptr<UITableView> tableView;

  std::optional<NFCInfo> result;
  bool isUsernameExist = true;
  std::string resultValidity, name, gender, nationality, ethnic, religion, dob, place_of_origin, place_of_residence,
      psersonal_identification, fullName_of_spouse, personalNumber, ex_personalNumber, country, doi, doe;
  std::string mrz;
  std::shared_ptr<UIImage> idImage;
  std::vector<std::string> sections;
  std::vector<std::vector<std::string>> header;
  std::vector<std::vector<std::string>> data;

  /// The rows of the layout the chip data call for; nothing without data.
  void prepareRows();
  void setupView();

  void btnConTap(UIButton& sender);
  void btnBackTap(UIBarButtonItem& sender);

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  void preparePassportRows(const struct VEXAPassportData& passport);
  void prepareCardRows(const NFCInfo& card);
};
