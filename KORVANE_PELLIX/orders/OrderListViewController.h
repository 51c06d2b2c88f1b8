#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ButtonShowStatus;
class CustomUIView;
class Shadow_UIView;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UITapGestureRecognizer;
class UIViewSafeArea;

/// The owner's certificate orders, laid out from its interface file: one row per order with a
/// type description, filtered by status (it opens on "CONFIRMED"); a row opens the order
/// information screen. Made with its plain initialiser, no inputs. Main thread.
class OrderListViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::shared_ptr<UIViewSafeArea> safeView;
  std::weak_ptr<CustomUIView> mainView;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UITableView> table_order;
  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UITableView> tableStatusCert;
  std::weak_ptr<Shadow_UIView> view_status;
  std::weak_ptr<ButtonShowStatus> btn_show_status;
  /// The four filter labels, fixed at creation.
  std::vector<std::string> array_status = makeStatusLabels();
  // Parallel: row r shows element r of each.
  std::vector<std::string> arrayTypeDes;
  std::vector<std::string> arrayUUID;
  std::vector<std::string> arrayStatus;
  std::vector<std::string> arraySubDN;
  std::vector<std::string> arrayAmount;
  /// The last "orders" received.
  JSON ordersArray = JSON::array();
  std::weak_ptr<UILabelPadding_Center> result_label;
  std::weak_ptr<UIBarButtonItem> back_click;

  static std::vector<std::string> makeStatusLabels();
  /// "PAID", "CONFIRMED", "EXPIRED" or "ALL" for a current filter label; "" for another text.
  static std::string statusCode(const std::string& label);
  /// The common name of a subject DN: the last comma piece holding "CN=", with every "CN="
  /// taken out; "" without one.
  static std::string commonName(const std::string& subjectDN);

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  void back_clicked(UIBarButtonItem& sender);
  void show_table(UIButton& sender);
  void tapCloseStatus(UITapGestureRecognizer& gesture);

  /// The completion of `Payment::getOrders` for this screen: the reply on main while it lives.
  void handleOrdersReply(int64_t error, JSON orders);
  void retryOrdersList();
  /// The continuation of "orders_list" after a lock screen; the gate renews by itself.
  void afterReauthOrdersList(bool authorised);
  /// The rows lists and `ordersArray` emptied and the list asked again; without network only the
  /// no-internet toast. The order screen runs it when it closes over this one.
  void refreshAfterOrderClosed();

  virtual void toggleStatusList();
  /// Queued on main: the rows rebuilt from `ordersArray` under the button's label.
  virtual void applyStatusFilter(ButtonShowStatus& button);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 protected:
  virtual void selectRow(UITableView& table, long row);
  virtual std::shared_ptr<UITableViewCell> makeCell(UITableView& table, IndexPath indexPath);

 private:
  void requestOrders();
  void clearRows();
  void setStatusListHidden(bool hidden);
  void filterNow();
};
