/*
 * Opens the payment gateway's screen over a host view controller and checks the logged calls, the
 * notification that ends a payment, the pay button and the terminal code. Each test builds a Host,
 * whose open() configures the shared gateway, opens the screen and moves the clock on before
 * anything is checked.
 */
#include "platform/vendor/payment/PaymentGateway.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/urlloading/URLError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// The page's pay link is this address with "/paid" appended, which lands after the query as
// "id=1/paid"; the tests script and count loads under that exact string.
const std::string kCheckout = "https://pay.example/checkout?id=1";

// Members are built in the order declared and destroyed in reverse, so the environment exists
// before the window and outlives it.
struct Host {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindowScene> scene = std::make_shared<UIWindowScene>();
  std::shared_ptr<UIWindow> window = scene->makeWindow();
  std::shared_ptr<UIViewController> host = UIViewController::make<UIViewController>();
  Host() {
    // The payment page is scripted: no test goes out to the network, whose reply could come
    // after the test has ended.
    WebKitStandIn::Page checkout;
    checkout.html = "<title>Checkout</title>";
    WebKitStandIn::shared()->scriptPage(kCheckout, checkout);
    window->makeKeyAndVisible();
    setRootViewController(*window, host);
    env->mainRunLoop().runUntilIdle();
  }
  // The default code is well formed: eight characters, capitals and digits. The setters run in the
  // order that the first test compares with calls(), so a setter added or moved here changes that
  // list too.
  void open(const std::string& terminalCode = "K7WMZ3RD") {
    auto gateway = PaymentGateway::shared();
    gateway->setHostViewController(host);
    gateway->setAppScheme("DorvTarnwell");
    gateway->setSandboxEnabled(true);
    gateway->setBackAlertText("");
    gateway->setBackActionEnabled(true);
    gateway->openPaymentScreen({kCheckout, "Gateway", "back", "#009ED6", "#009ED6", "#FFFFFF", terminalCode});
    env->clock().advance(1.0);
  }
};

TEST(PaymentGatewayTest, OpensOverTheHostAndPostsTheEndingActionFromEitherThread) {
  Host h;
  h.open();
  auto gateway = PaymentGateway::shared();
  EXPECT_EQ(gateway->calls(),
            (std::vector<std::string>{
                "host=UIViewController", "scheme=DorvTarnwell", "sandbox=on", "backAlert=", "backAction=on",
                "open=https://pay.example/checkout?id=1 Gateway back #009ED6 #009ED6 #FFFFFF K7WMZ3RD"}));
  auto screen = gateway->presentedScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(h.host->presentedViewController(), screen);

  std::mutex mutex;
  // The action with whether it was heard on the main thread. The mutex guards the list because the
  // second post comes from a worker.
  std::vector<std::pair<std::string, bool>> heard;
  // No queue is given, so the block runs on the posting thread, and that is what the recorded flag
  // shows.
  auto token = NotificationCenter::defaultCenter().addObserver(
      PaymentGatewayCompletedNotification, nullptr, nullptr, [&](const Notification& n) {
        auto result = n.objectAs<PaymentGatewayResult>();
        std::lock_guard lock(mutex);
        heard.push_back({result->valueForKey("Action").value_or("?"), Thread::isMainThread()});
        EXPECT_FALSE(result->valueForKey("Other"));
      });
  gateway->finish("SuccessBackAction");
  h.env->clock().advance(1.0);
  EXPECT_FALSE(h.host->presentedViewController()) << "the gateway's screen closed";
  // The first ending closed the screen, so the second needs one of its own.
  h.open();
  gateway->finish("FaildBackAction", /*fromWorker=*/true);
  ASSERT_TRUE(h.env->mainRunLoop().runUntil([&] {
    std::lock_guard lock(mutex);
    return heard.size() == 2;
  }));
  EXPECT_EQ(heard[0], (std::pair<std::string, bool>{"SuccessBackAction", true}));
  EXPECT_EQ(heard[1], (std::pair<std::string, bool>{"FaildBackAction", false}));
  // The block refers to this test's local mutex and list, so it must not outlive them.
  NotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST(PaymentGatewayTest, PayIsOffFromItsTapAndComesBackOnlyWhenThePayLinkFails) {
  Host h;
  auto web = WebKitStandIn::shared();
  WebKitStandIn::Page offline;
  offline.failure = NSError::make(NSURLErrorDomain, NSURLErrorNotConnectedToInternet, "offline");
  // The delay leaves a second in which the button can be seen disabled and tapped again before the
  // failure arrives.
  offline.delay = 1;
  web->scriptPage(kCheckout + "/paid", offline);
  h.open();
  auto screen = PaymentGateway::shared()->presentedScreen();
  ASSERT_TRUE(screen && screen->payButton);
  auto pay = screen->payButton;
  // Counts loads of the pay link alone, leaving out the checkout page itself.
  auto paidLoads = [&] {
    auto loads = web->loads();
    return std::count_if(loads.begin(), loads.end(), [&](const auto& load) { return load.url == kCheckout + "/paid"; });
  };
  UITestDriver driver(h.window);
  ASSERT_TRUE(driver.tap(pay));
  EXPECT_FALSE(pay->isEnabled()) << "while the pay link loads";
  EXPECT_FALSE(driver.tap(pay)) << "a second tap meanwhile";
  h.env->clock().advance(1.0);
  EXPECT_TRUE(pay->isEnabled()) << "the pay link failed: the person may try again";

  WebKitStandIn::Page paid;
  paid.html = "<title>Paid</title>";
  // Replaces the failing page under the same address. It has no delay, so running the loop until
  // idle is enough to load it.
  web->scriptPage(kCheckout + "/paid", paid);
  ASSERT_TRUE(driver.tap(pay));
  h.env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(screen->pageTitle->text(), "Paid");
  EXPECT_FALSE(pay->isEnabled()) << "paid: nothing is left to pay";
  driver.tap(pay);
  // The two are the failed load and the paid one; neither tap on the disabled button adds a third.
  EXPECT_EQ(paidLoads(), 2) << "a tap after paying follows nothing";
  h.env->clock().advance(1.0);
}

TEST(PaymentGatewayTest, AMalformedTerminalCodeOpensNothing) {
  Host h;
  // Each code breaks one rule: small letters, seven characters, nine characters, and a hyphen
  // among eight.
  for (const char* code : {"k7wmz3rd", "K7WMZ3R", "K7WMZ3RD9", "K7WM-3RD"}) {
    h.open(code);
    EXPECT_FALSE(h.host->presentedViewController()) << code;
  }
}

}  // namespace
