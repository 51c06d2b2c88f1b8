#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationItem;

/// The owner's PKI SIMs: one row per ICCID of the SIM certificate store (a SIM without
/// certificates too), or a message when none is stored; a row opens that SIM's certificate list,
/// the bind button the phone number entry. Made with its plain initialiser and presented over
/// full screen without inputs. The store is read once, when the view loads. Main thread.
class SimList : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  /// The ICCIDs, one per row, in the store's order.
  std::vector<std::string> arr_phone_number;
  std::weak_ptr<ContinueButton> btn_add_sim;
  std::weak_ptr<UINavigationItem> NavItem;
  std::weak_ptr<UITableView> table_sim;
  /// Shown instead of the table when no SIM is stored; the screen's own view.
  std::shared_ptr<UILabelPadding_Center> labelErr;

  void loadView() override;
  void viewDidLoad() override;
  /// Reads the ICCIDs from the store and shows the table or the message.
  void loadInfo();

  void add_clicked(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;
};
