#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CertListController;
class CertificateInfo;
class ContinueButton;
class CustomUIView;
class PaymentProvider;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UILabel_Result;
class UINavigationBar;
class UINavigationItem;
struct Notification;

/// One certificate order, laid out from its interface file: the credential's subject, the
/// subject and issuer rows, the profiles and price, where the order was placed from, and for a
/// closed order its status and time. A "CONFIRMED" order shows the pay button, which checks the
/// order out with the service's first payment provider and hands the payment page to the
/// payment gateway; the gateway's completion reloads the order or shows the failure. Closing
/// refreshes the screen beneath. Made with its plain initialiser; the presenter sets
/// `orderUUID_string` (and `navItem_string`). Main thread.
class OrderInformation : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UIView> bottomView;
  std::string navItem_string;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UITableView> infoTable;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIImageView> img_result;
  std::weak_ptr<UILabel_Result> lbl_result;
  std::array<std::string, 6> headerTitle = makeHeaderTitles();
  std::array<std::vector<std::string>, 6> dataSource;
  std::array<std::vector<std::string>, 6> dataTitle;
  std::shared_ptr<UIImage> img;
  std::string result_text;
  std::string timestamp;
  bool isPaid = false;
  /// Never on screen: the provider's name for the checkout.
  std::shared_ptr<UILabel> name_text_string;
  std::optional<std::string> orderUUID_string;
  /// Never on screen: the "requestID" of the next call (the order's, then the providers'
  /// "responseID").
  std::shared_ptr<UILabel> response_text_string;

  static std::array<std::string, 6> makeHeaderTitles();

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  void confirm_click(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  void sdkAction(const Notification& notification);

  virtual void requestPaymentProviders();
  virtual void checkOut();
  virtual void reloadOrderInfo();
  virtual void showPaymentResult(bool success);

  void loadOrderInfo(const std::string& orderUUID);
  void handleOrderInfoReply(int64_t error, const JSON& order, const std::string& responseID);
  void showOrderInfo(const JSON& order, const std::string& responseID);
  /// The providers reply; the lock screens resuming "order_info_payment_provider" give it too.
  void handlePaymentProvidersReply(const PaymentProvider& reply);
  void useFirstPaymentProvider(const PaymentProvider& reply);
  void handleCheckoutReply(int64_t error, const std::string& paymentURL);
  void openPaymentGateway(const std::string& urlString);
  void presentPaymentGateway(const std::string& paymentURL);
  void launchPaymentGateway(const std::string& paymentURL);
  void handleGatewayCompletion(const Notification* notification);
  void hidePaymentResult();

  /// The providers asked again as `requestPaymentProviders` does: the gate's retry.
  void retryPaymentProviders();
  /// The continuation of "order_info_payment_provider" after a lock screen; the gate renews by
  /// itself and never calls it.
  void afterReauthPaymentProviders(bool authorised);
  /// The checkout's re-login: the session renewed at once, or the login screen.
  void reloginAndRetryCheckout();

  /// What closing does over `presenter`, by its class.
  static void refreshAfterClose(const std::shared_ptr<UIViewController>& presenter);
  static void closeDetailThenRefreshList(const std::shared_ptr<CertificateInfo>& detail);
  static void refreshCredentialList(const std::shared_ptr<CertListController>& list);

  /// The merchant's terminal code at the gateway: "paymentTerminalCode" of "vexaapi", else
  /// "K7WMZ3RD".
  static std::string terminalCode();

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;

 private:
  long rowsIn(long section) const;
  std::string valueAt(long section, long row) const;
  std::string titleAt(long section, long row) const;
  void clearSections();
  void showPayBar(bool shown);

  CGFloat payBarHeight_ = 0;  // the bar's height in its interface file
};
