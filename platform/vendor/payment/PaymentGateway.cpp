#include "platform/vendor/payment/PaymentGateway.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cstdio>

void PaymentGatewayViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto label = UIView::make<UILabel>(CGRect{16, 80, 288, 40});
  label->setText(title);
  view()->addSubview(label);
}

std::shared_ptr<PaymentGateway> PaymentGateway::shared() {
  return Environment::current().shared<PaymentGateway>([] { return std::make_shared<PaymentGateway>(); });
}

void PaymentGateway::setHostViewController(std::weak_ptr<UIViewController> host) {
  std::lock_guard lock(mutex_);
  calls_.push_back("host=" + std::string(host.expired() ? "none" : host.lock()->className()));
  host_ = std::move(host);
}

void PaymentGateway::setAppScheme(std::string scheme) {
  std::lock_guard lock(mutex_);
  calls_.push_back("scheme=" + scheme);
  scheme_ = std::move(scheme);
}

void PaymentGateway::setSandboxEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::string("sandbox=") + (enabled ? "on" : "off"));
  sandbox_ = enabled;
}

void PaymentGateway::setBackAlertText(std::string text) {
  std::lock_guard lock(mutex_);
  calls_.push_back("backAlert=" + text);
  backAlert_ = std::move(text);
}

void PaymentGateway::setBackActionEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::string("backAction=") + (enabled ? "on" : "off"));
  backAction_ = enabled;
}

bool PaymentGateway::isSandboxEnabled() const {
  std::lock_guard lock(mutex_);
  return sandbox_;
}

std::vector<std::string> PaymentGateway::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::shared_ptr<PaymentGatewayViewController> PaymentGateway::presentedScreen() const {
  std::lock_guard lock(mutex_);
  return screen_.lock();
}

void PaymentGateway::openPaymentScreen(Screen screen) {
  std::shared_ptr<UIViewController> host;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("open=" + screen.paymentURL + " " + screen.title + " " + screen.backIconName + " " +
                     screen.beginColor + " " + screen.endColor + " " + screen.titleColor + " " + screen.terminalCode);
    host = host_.lock();
    bool codeOK = screen.terminalCode.size() == 8 &&
                  std::all_of(screen.terminalCode.begin(), screen.terminalCode.end(),
                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    if (!host || scheme_.empty() || !codeOK) {
      std::fprintf(stderr, "PaymentGateway: cannot open the payment screen (host, scheme or terminal code)\n");
      return;
    }
  }
  auto controller = UIViewController::make<PaymentGatewayViewController>();
  controller->paymentURL = screen.paymentURL;
  controller->title = screen.title;
  controller->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
  {
    std::lock_guard lock(mutex_);
    screen_ = controller;
  }
  std::weak_ptr<UIViewController> weakHost = host;
  DispatchQueue::main().async([weakHost, controller] {
    if (auto host = weakHost.lock()) host->present(controller, /*animated=*/true);
  });
}

void PaymentGateway::finish(const std::string& action, bool fromWorker) {
  std::weak_ptr<PaymentGatewayViewController> weak = presentedScreen();
  // As a component returning to its host: the notification first, while its screen is still on
  // top of the host, then the screen closes with the animated dismissal.
  auto close = [weak] {
    if (auto screen = weak.lock()) screen->dismiss(/*animated=*/true);
  };
  auto post = [action] {
    NotificationCenter::defaultCenter().post(PaymentGatewayCompletedNotification,
                                             std::make_shared<PaymentGatewayResult>(action));
  };
  if (fromWorker)
    return DispatchQueue::global().async([post, close] {
      post();
      DispatchQueue::main().async(close);
    });
  DispatchQueue::main().async([post, close] {
    post();
    close();
  });
}
