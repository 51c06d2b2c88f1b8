#include "platform/webkit/WKWebView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIScrollView.h"
#include "service/StandIn.h"

#include <gtest/gtest.h>

namespace {

// The failure's place in the load decides which callback reports it. With failAfterCommit false it
// ends the provisional navigation, as the -1004 page below shows; with true it arrives after the
// commit, through didFail, as -1005 does.
WebKitStandIn::Page page(std::string html, TimeInterval delay = 0, std::optional<NSError> failure = std::nullopt,
                         bool failAfterCommit = false) {
  WebKitStandIn::Page p;
  p.html = std::move(html);
  p.delay = delay;
  p.failure = std::move(failure);
  p.failAfterCommit = failAfterCommit;
  return p;
}

// Answers the policy question at once with the current value of policy, so a test can switch from
// allow to cancel between two loads.
struct Recorder : WKNavigationDelegate {
  std::vector<std::string> calls;
  WKNavigationActionPolicy policy = WKNavigationActionPolicy::allow;
  // Latches: once a decide or finish callback arrives off the main thread it stays false for the
  // rest of the test. The other callbacks don't touch it.
  bool mainOnly = true;
  void decidePolicyFor(
      WKWebView&, const WKNavigationAction& action, std::shared_ptr<WKWebpagePreferences> preferences,
      std::function<void(WKNavigationActionPolicy, std::shared_ptr<WKWebpagePreferences>)> handler) override {
    mainOnly = mainOnly && Thread::isMainThread();
    calls.push_back("decide " + action.request.url()->path());
    handler(policy, preferences);
  }
  void didStartProvisionalNavigation(WKWebView&, WKNavigation*) override { calls.push_back("start"); }
  void didFinish(WKWebView& view, WKNavigation*) override {
    mainOnly = mainOnly && Thread::isMainThread();
    calls.push_back("finish " + view.title());
  }
  void didFailProvisionalNavigation(WKWebView&, WKNavigation*, const NSError& error) override {
    calls.push_back("failProvisional " + std::to_string(error.code));
  }
  void didFail(WKWebView&, WKNavigation*, const NSError& error) override {
    calls.push_back("fail " + std::to_string(error.code));
  }
};

struct WebViewTest : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<WKWebView> webView = UIView::make<WKWebView>(CGRect{0, 0, 320, 480});
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  // Scripts three small pages whose bodies hold an entity and a script element, so that reading
  // the text of page one as "Hello & one" shows the entity decoded and the script left out.
  void SetUp() override {
    webView->setNavigationDelegate(recorder);
    auto standIn = WebKitStandIn::shared();
    for (const char* name : {"one", "two", "three"})
      standIn->scriptPage(std::string("https://pay.example/") + name,
                          page(std::string("<html><head><title>Page ") + name + "</title></head><body><p>Hello &amp; " +
                               name + "</p><script>var x = 1;</script></body></html>"));
  }
  void settle() { env->mainRunLoop().runUntilIdle(); }
};

TEST_F(WebViewTest, HistoryFollowsLinksAndBackStepsUntilTheFirstPage) {
  registerWebKitClasses();
  ASSERT_TRUE(NSClassFromString("WKWebView"));
  EXPECT_TRUE(std::dynamic_pointer_cast<WKWebView>(NSClassFromString("WKWebView")->make()));
  EXPECT_TRUE(webView->scrollView()->bounces());
  webView->load(URLRequest(*URL::make("https://pay.example/one"), URLRequest::CachePolicy::useProtocolCachePolicy, 60));
  EXPECT_TRUE(webView->isLoading());
  settle();
  webView->followLink("https://pay.example/two");
  settle();
  webView->followLink("https://pay.example/three");
  settle();
  EXPECT_EQ(webView->title(), "Page three");
  EXPECT_TRUE(webView->canGoBack());
  webView->goBack();
  settle();
  webView->goBack();
  settle();
  EXPECT_EQ(webView->url()->absoluteString(), "https://pay.example/one");
  EXPECT_FALSE(webView->canGoBack()) << "a third back closes the screen instead";
  EXPECT_TRUE(webView->canGoForward());
  // Going back is a full navigation of its own: it asks for the policy again and reports start and
  // finish. Five loads with three callbacks each make the fifteen entries.
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"decide /one", "start", "finish Page one", "decide /two", "start",
                                      "finish Page two", "decide /three", "start", "finish Page three", "decide /two",
                                      "start", "finish Page two", "decide /one", "start", "finish Page one"}));
  EXPECT_TRUE(recorder->mainOnly);
  auto loads = WebKitStandIn::shared()->loads();
  ASSERT_EQ(loads.size(), 5u);
  EXPECT_EQ(loads[1].type, WKNavigationType::linkActivated);
  EXPECT_EQ(loads[3].type, WKNavigationType::backForward);
}

TEST_F(WebViewTest, TheScriptedWebOutlivesARestartOfTheApp) {
  webView->load(URLRequest(*URL::make("https://pay.example/one"), URLRequest::CachePolicy::useProtocolCachePolicy, 60));
  settle();
  WebKitStandIn::shared()->setScriptResult("window.paid", JSON(true));
  webView.reset();
  env->restartProcess();
  // The pages are the web's, not the app's: a view of the new process finds them where they were.
  auto again = UIView::make<WKWebView>(CGRect{0, 0, 320, 480});
  again->load(URLRequest(*URL::make("https://pay.example/two"), URLRequest::CachePolicy::useProtocolCachePolicy, 60));
  settle();
  EXPECT_EQ(again->title(), "Page two");
  std::optional<JSON> paid;
  again->evaluateJavaScript("window.paid", [&](std::optional<JSON> value, std::optional<NSError>) { paid = value; });
  settle();
  EXPECT_EQ(paid, JSON(true));
  EXPECT_EQ(WebKitStandIn::shared()->loads().size(), 2u) << "the web saw both loads";
}

TEST_F(WebViewTest, PageTextIsReadByScriptOnlyOnceThePageFinished) {
  std::vector<std::string> results;
  // Expects either a value or an error: without a value the error is dereferenced for its code.
  auto collect = [&](std::optional<JSON> value, std::optional<NSError> error) {
    results.push_back(value ? value->get<std::string>() : "error " + std::to_string(error->code));
  };
  // No page has been loaded yet, so this gives the first error 4; the same script after the load
  // gives the text. A script with no scripted result also ends in error 4.
  webView->evaluateJavaScript("document.body.innerText", collect);
  webView->load(URLRequest(*URL::make("https://pay.example/one")));
  settle();
  webView->evaluateJavaScript("document.body.innerText", collect);
  WebKitStandIn::shared()->setScriptResult("checkout()", "done");
  webView->evaluateJavaScript("checkout()", collect);
  webView->evaluateJavaScript("unknown()", collect);
  settle();
  EXPECT_EQ(results, (std::vector<std::string>{"error 4", "Hello & one", "done", "error 4"}));
}

TEST_F(WebViewTest, StoppedRefusedTimedOutAndFailedLoads) {
  auto standIn = WebKitStandIn::shared();
  standIn->scriptPage("https://pay.example/slow", page("<title>Slow</title>", 5.0));
  standIn->scriptPage("https://pay.example/hang", page("", 90.0));
  standIn->scriptPage("https://pay.example/broken", page("", 0, NSError::make(NSURLErrorDomain, -1004)));
  standIn->scriptPage("https://pay.example/dropped", page("", 0, NSError::make(NSURLErrorDomain, -1005), true));

  webView->load(URLRequest(*URL::make("https://pay.example/slow")));
  // One second in, the page is still four seconds away, so the stop reports -999. Advancing
  // another five passes the moment it was due, and no finish may turn up.
  env->clock().advance(1);
  webView->stopLoading();
  env->clock().advance(5);
  EXPECT_FALSE(webView->isLoading());
  webView->load(
      URLRequest(*URL::make("https://pay.example/hang"), URLRequest::CachePolicy::useProtocolCachePolicy, 60));
  // The request gives up after 60 while the page needs 90, so the timeout, -1001, comes first.
  env->clock().advance(60);
  webView->load(URLRequest(*URL::make("https://pay.example/broken")));
  settle();
  webView->load(URLRequest(*URL::make("https://pay.example/dropped")));
  settle();
  // A cancelled policy ends the navigation at the question: only decide is recorded, with no start
  // and no failure.
  recorder->policy = WKNavigationActionPolicy::cancel;
  webView->load(URLRequest(*URL::make("https://pay.example/one")));
  settle();
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"decide /slow", "start", "failProvisional -999", "decide /hang", "start",
                                      "failProvisional -1001", "decide /broken", "start", "failProvisional -1004",
                                      "decide /dropped", "start", "fail -1005", "decide /one"}));
  EXPECT_FALSE(webView->url()) << "nothing was ever shown";
  EXPECT_FALSE(webView->canGoBack());
}

TEST_F(WebViewTest, RealPagesComeOverHTTPSWithTheSystemTrustStore) {
  // The environment's clock counts from the 2001 reference date and the service's from 1970, so
  // the offset is added. The lambda reads the environment through a plain pointer, which is why
  // the service is dropped before the fixture ends.
  Environment* raw = env.get();
  auto service = standin::StandIn::start(
      standin::Config::forTests([raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; }));
  ASSERT_TRUE(service);
  service->addPage("/vi/terms", 200, "text/html; charset=utf-8", "<title>Điều khoản</title><body>Terms text</body>");
  auto address = service->origin() + "/vi/terms";

  webView->load(URLRequest(*URL::make(address)));
  // Real sockets are involved, so an idle run loop does not mean the load is over; this waits for
  // the load itself, up to a limit.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return !webView->isLoading(); }, 20));
  ASSERT_EQ(recorder->calls.size(), 3u);
  EXPECT_EQ(recorder->calls[2].rfind("failProvisional", 0), 0u) << "an unknown CA is refused: " << recorder->calls[2];

  auto root = service->rootCertificateDER();
  // With the service's own root among the device's anchors the same address loads, in the same
  // view and without a restart.
  env->updateDevice([&](DeviceFacts& device) { device.systemTrustAnchors.push_back(Data(root.begin(), root.end())); });
  webView->load(URLRequest(*URL::make(address)));
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return !webView->isLoading(); }, 20));
  EXPECT_EQ(recorder->calls.back(), "finish Điều khoản");
  EXPECT_EQ(webView->pageText(), "Terms text");
  webView.reset();
  service.reset();
}

}  // namespace
