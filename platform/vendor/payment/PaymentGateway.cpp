/*
 * Collects a host, a scheme and options, shows a payment page over the host and reports the
 * outcome as a notification. openPaymentScreen() checks the settings and presents the controller;
 * the back button, or the paid page finishing its load, then calls finish(), which posts the
 * result before it dismisses the screen. The gateway holds host and screen weakly, so neither is
 * kept alive by it. Its setters and getters may be called from different threads, since they share
 * one mutex, while the views are built and changed on main.
 */
#include "platform/vendor/payment/PaymentGateway.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/urlloading/URLError.h"
#include "platform/urlloading/URLRequest.h"

#include <algorithm>
#include <cstdio>

void PaymentGatewayViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(UIColor::white());
  const CGFloat width = root->bounds().size.width;
  const CGFloat height = root->bounds().size.height;
  auto bar = UIView::make(CGRect{0, 0, width, 100});
  bar->setBackgroundColor(UIColor(0, 0x9E / 255.0, 0xD6 / 255.0, 1));
  bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  root->addSubview(bar);
  auto label = UIView::make<UILabel>(CGRect{60, 56, width - 120, 36});
  label->setText(title);
  label->setTextColor(UIColor::white());
  label->setTextAlignment(NSTextAlignment::center);
  bar->addSubview(label);
  auto self = std::static_pointer_cast<PaymentGatewayViewController>(selfController());
  auto back = UIButton::button(UIButtonType::system, CGRect{8, 56, 60, 36});
  back->setTitle("Back", UIControlStateNormal);
  back->setTitleColor(UIColor::white(), UIControlStateNormal);
  back->setAccessibilityIdentifier("gateway_back");
  back->addTarget(self, &PaymentGatewayViewController::backTapped, UIControlEventTouchUpInside);
  bar->addSubview(back);
  // The web view draws nothing of its own: the page's title and text show over it.
  pageTitle = UIView::make<UILabel>(CGRect{20, 124, width - 40, 32});
  pageTitle->setFont(UIFont::boldSystemFont(22));
  pageTitle->setTextAlignment(NSTextAlignment::center);
  pageTitle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // The height stays 0 until didFinish() has a text to measure.
  pageText = UIView::make<UILabel>(CGRect{20, 172, width - 40, 0});
  pageText->setNumberOfLines(0);
  pageText->setTextAlignment(NSTextAlignment::center);
  pageText->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // Leaves 100 points for the bar and 90 at the foot for the button: at a height of 800 the page
  // spans 100 to 710 and the button 724 to 768.
  webView = UIView::make<WKWebView>(CGRect{0, 100, width, height - 190});
  webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  webView->setNavigationDelegate(std::static_pointer_cast<WKNavigationDelegate>(self));
  // Added before the two labels, because later siblings are drawn on top.
  root->addSubview(webView);
  root->addSubview(pageTitle);
  root->addSubview(pageText);
  auto pay = UIButton::button(UIButtonType::system, CGRect{30, height - 76, width - 60, 44});
  pay->setTitle("Pay", UIControlStateNormal);
  pay->setTitleColor(UIColor::white(), UIControlStateNormal);
  pay->setBackgroundColor(UIColor(0, 0x9E / 255.0, 0xD6 / 255.0, 1));
  pay->setAccessibilityIdentifier("gateway_pay");
  // The flexible top margin keeps the button 32 points above the bottom edge when the height
  // changes.
  pay->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
  pay->addTarget(self, &PaymentGatewayViewController::payTapped, UIControlEventTouchUpInside);
  root->addSubview(pay);
  payButton = pay;
  // An address that does not parse loads nothing; the screen still opens and its back button
  // works.
  if (auto url = URL::make(paymentURL)) webView->load(URLRequest(*url));
}

void PaymentGatewayViewController::setPaying(bool paying) {
  paying_ = paying;
  // There is no button before viewDidLoad() has run; the flag alone is then kept.
  if (!payButton) return;
  payButton->setEnabled(!paying);
  payButton->setAlpha(paying ? 0.5 : 1);
}

void PaymentGatewayViewController::payTapped(UIButton&) {
  if (paying_ || !webView) return;
  // Set before the link is followed, because the navigation callbacks use paying_ to tell the pay
  // link from the first page load.
  setPaying(true);
  webView->followLink(paymentURL + "/paid");
}

void PaymentGatewayViewController::backTapped(UIButton&) { PaymentGateway::shared()->finish("AppBackAction"); }

// A cancelled load is the page the pay link replaced, not the payment failing.
void PaymentGatewayViewController::didFailProvisionalNavigation(WKWebView&, WKNavigation*, const NSError& error) {
  // When the first page fails, paying_ is still false and the button was never switched off, so
  // there is nothing to restore.
  if (paying_ && error.code != NSURLErrorCancelled) setPaying(false);
}

void PaymentGatewayViewController::didFail(WKWebView&, WKNavigation*, const NSError& error) {
  // The same rule for a load that fails after its content began to arrive, which WebKit reports
  // separately.
  if (paying_ && error.code != NSURLErrorCancelled) setPaying(false);
}

void PaymentGatewayViewController::didFinish(WKWebView& web, WKNavigation*) {
  if (pageTitle) pageTitle->setText(web.title());
  if (pageText) {
    // Under the title, as tall as its text.
    pageText->setText(web.pageText());
    CGRect frame = pageText->frame();
    // Keeps the text clear of the pay button: with a view 800 high and the label at 172, room is
    // 528, so a text needing 600 is cut to 528 and ends at 700.
    const CGFloat room = view()->bounds().size.height - 100 - frame.origin.y;
    frame.size.height = std::min(room, pageText->sizeThatFits({frame.size.width, room}).height);
    pageText->setFrame(frame);
  }
  auto url = web.url();
  // Both tests matter: the first page may finish after Pay was tapped, and only the address tells
  // it from the paid page. The match is exact, so the web view must end on paymentURL plus
  // "/paid".
  if (paying_ && url && url->absoluteString() == paymentURL + "/paid")
    PaymentGateway::shared()->finish("SuccessBackAction");
}

std::shared_ptr<PaymentGateway> PaymentGateway::shared() {
  // One gateway for each Environment, made on first use, so settings do not leak from one
  // Environment to another.
  return Environment::current().shared<PaymentGateway>([] { return std::make_shared<PaymentGateway>(); });
}

void PaymentGateway::setHostViewController(std::weak_ptr<UIViewController> host) {
  std::lock_guard lock(mutex_);
  // Recorded before the move, which leaves `host` empty. An expired host is logged as "none" and
  // stored all the same; openPaymentScreen() is what refuses it.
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
  // Null before the first opening and again once the screen has been released.
  return screen_.lock();
}

void PaymentGateway::openPaymentScreen(Screen screen) {
  std::shared_ptr<UIViewController> host;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so a refused opening shows up in calls() too.
    calls_.push_back("open=" + screen.paymentURL + " " + screen.title + " " + screen.backIconName + " " +
                     screen.beginColor + " " + screen.endColor + " " + screen.titleColor + " " + screen.terminalCode);
    host = host_.lock();
    // Plain ASCII ranges, whatever the locale: "AB12CD34" passes, while "ab12cd34" and the
    // seven-character "AB12CD3" are refused.
    bool codeOK = screen.terminalCode.size() == 8 &&
                  std::all_of(screen.terminalCode.begin(), screen.terminalCode.end(),
                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    if (!host || scheme_.empty() || !codeOK) {
      std::fprintf(stderr, "PaymentGateway: cannot open the payment screen (host, scheme or terminal code)\n");
      return;
    }
  }
  auto controller = UIViewController::make<PaymentGatewayViewController>();
  // Both must be set before the screen is presented, because viewDidLoad() reads them.
  controller->paymentURL = screen.paymentURL;
  controller->title = screen.title;
  // Over the host, opaque: the host keeps its place in the window for the way back.
  controller->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  {
    std::lock_guard lock(mutex_);
    // Only a weak reference is kept here; the block queued below owns the controller until it is
    // presented. If the host goes away first, the controller is freed with that block and nothing
    // is shown.
    screen_ = controller;
  }
  std::weak_ptr<UIViewController> weakHost = host;
  DispatchQueue::main().async([weakHost, controller] {
    if (auto host = weakHost.lock()) host->present(controller, /*animated=*/true);
  });
}

void PaymentGateway::finish(const std::string& action, bool fromWorker) {
  // The screen is looked up now and not when the blocks run, so one opened in the meantime is not
  // closed by this ending. With no screen the notification is still posted and the dismissal does
  // nothing.
  std::weak_ptr<PaymentGatewayViewController> weak = presentedScreen();
  // As a component returning to its host: the notification first, while its screen is still on
  // top of the host, then the screen closes with the animated dismissal.
  auto close = [weak] {
    if (auto screen = weak.lock()) screen->dismiss(/*animated=*/true);
  };
  // `action` is copied because the blocks run after finish() has returned and the caller's string
  // may be gone.
  auto post = [action] {
    NotificationCenter::defaultCenter().post(PaymentGatewayCompletedNotification,
                                             std::make_shared<PaymentGatewayResult>(action));
  };
  // Observers are called on the worker here. The dismissal is queued to main only after post()
  // returns, which keeps the order and keeps view work on main.
  if (fromWorker)
    return DispatchQueue::global().async([post, close] {
      post();
      DispatchQueue::main().async(close);
    });
  // Queued even when the caller is already on main, so backTapped() and didFinish() return before
  // observers run or the screen starts to close.
  DispatchQueue::main().async([post, close] {
    post();
    close();
  });
}
