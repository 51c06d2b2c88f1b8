#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/webkit/WKWebView.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class UIButton;
class UILabel;

/// The name of the notification the gateway posts when a payment ends.
inline const std::string PaymentGatewayCompletedNotification = "SDK_COMPLETED";

/// The object of the completion notification: answers the key "Action" with how the payment
/// ended ("AppBackAction", "CallMobileBankingApp", "WebBackAction", "FaildBackAction",
/// "SuccessBackAction").
class PaymentGatewayResult {
 public:
  explicit PaymentGatewayResult(std::string action) : action_(std::move(action)) {}
  /// Key-value lookup: the action for "Action", nothing for any other key.
  std::optional<std::string> valueForKey(const std::string& key) const {
    if (key == "Action") return action_;
    return std::nullopt;
  }

 private:
  std::string action_;
};

/// The gateway's own payment screen: its title, the payment page in a web view, a pay button
/// that follows the page's pay link and ends with "SuccessBackAction" once it has loaded, and a
/// back button that ends with "AppBackAction". The pay button is off from its tap on: once
/// paid it has nothing left to do; it comes back only when the pay link fails to load.
class PaymentGatewayViewController : public UIViewController, public WKNavigationDelegate {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override;
  void didFinish(WKWebView& webView, WKNavigation* navigation) override;
  void didFailProvisionalNavigation(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;
  void didFail(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;
  void payTapped(UIButton& sender);
  void backTapped(UIButton& sender);
  std::string paymentURL;
  std::string title;
  std::shared_ptr<WKWebView> webView;
  std::shared_ptr<UILabel> pageTitle;
  std::shared_ptr<UILabel> pageText;
  std::shared_ptr<UIButton> payButton;

 private:
  void setPaying(bool paying);
  bool paying_ = false;
};

/// The payment-gateway component: configured step by step, then opened over a host screen with
/// a payment URL. It reports the end of the payment with `PaymentGatewayCompletedNotification`,
/// from whatever thread the gateway answered on. `shared()` lives in the Environment.
class PaymentGateway {
 public:
  struct Screen {
    std::string paymentURL;
    std::string title;
    std::string backIconName;
    std::string beginColor;
    std::string endColor;
    std::string titleColor;
    std::string terminalCode;
  };

  static std::shared_ptr<PaymentGateway> shared();

  void setHostViewController(std::weak_ptr<UIViewController> host);
  void setAppScheme(std::string scheme);
  void setSandboxEnabled(bool enabled);
  void setBackAlertText(std::string text);
  void setBackActionEnabled(bool enabled);
  /// Presents the gateway's screen over the host, on main. Refused (logged, nothing shown)
  /// without a host, a URL scheme, or with a terminal code that is not 8 upper-case letters and
  /// digits.
  void openPaymentScreen(Screen screen);

  // Test hooks.
  /// Every configuration call, in order, as "name=value".
  std::vector<std::string> calls() const;
  std::shared_ptr<PaymentGatewayViewController> presentedScreen() const;
  /// The payment ends with `action`: the notification is posted, on main or, with `fromWorker`,
  /// from a worker thread, and then the gateway's screen closes, animated.
  void finish(const std::string& action, bool fromWorker = false);
  bool isSandboxEnabled() const;

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::weak_ptr<UIViewController> host_;
  std::string scheme_;
  bool sandbox_ = false;
  std::string backAlert_;
  bool backAction_ = false;
  std::vector<std::string> calls_;
  std::weak_ptr<PaymentGatewayViewController> screen_;
};
