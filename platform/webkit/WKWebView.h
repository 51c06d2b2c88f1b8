#pragma once

#include "platform/foundation/JSON.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/UIView.h"
#include "platform/urlloading/URLAuthenticationChallenge.h"
#include "platform/urlloading/URLRequest.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIScrollView;
class URLSession;
class URLSessionDataTask;
class WKWebView;

inline constexpr const char* WKErrorDomain = "WKErrorDomain";
inline constexpr int64_t WKErrorJavaScriptExceptionOccurred = 4;

enum class WKNavigationActionPolicy { cancel, allow };
enum class WKNavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

struct WKNavigationAction {
  URLRequest request;
  WKNavigationType navigationType = WKNavigationType::other;
};

class WKWebpagePreferences {
 public:
  bool allowsContentJavaScript() const { return allowsContentJavaScript_; }
  void setAllowsContentJavaScript(bool allows) { allowsContentJavaScript_ = allows; }

 private:
  bool allowsContentJavaScript_ = true;
};

/// One navigation: the pointer the delegate calls share.
class WKNavigation {};

/// The navigation delegate's calls, in the platform's order for each load: decidePolicyFor, then
/// didStartProvisionalNavigation, then didFinish (or didFailProvisionalNavigation before the page
/// arrived, didFail after). Every call runs on main. Defaults: allow, default trust handling.
class WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  virtual void decidePolicyFor(
      WKWebView& webView, const WKNavigationAction& action, std::shared_ptr<WKWebpagePreferences> preferences,
      std::function<void(WKNavigationActionPolicy, std::shared_ptr<WKWebpagePreferences>)> decisionHandler);
  virtual void didStartProvisionalNavigation(WKWebView&, WKNavigation*) {}
  virtual void didFinish(WKWebView&, WKNavigation*) {}
  virtual void didFailProvisionalNavigation(WKWebView&, WKNavigation*, const NSError&) {}
  virtual void didFail(WKWebView&, WKNavigation*, const NSError&) {}
  virtual void didReceiveChallenge(
      WKWebView& webView, const URLAuthenticationChallenge& challenge,
      std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion);
};

/// The page's own requests for panels; the stand-in runs no page script, so none come.
class WKUIDelegate {
 public:
  virtual ~WKUIDelegate() = default;
};

/// A web view that fetches pages over the platform's URL loading (system trust unless the
/// delegate says otherwise) and keeps their text, title and history; it renders nothing and runs
/// no page script. Pages can be scripted through `WebKitStandIn`. Main thread only.
class WKWebView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  ~WKWebView() override;

  std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) {
    navigationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<WKUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
  void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }
  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

  /// Starts a navigation; the page's address becomes `url()` once it starts.
  WKNavigation* load(URLRequest request);
  bool isLoading() const { return loading_ != nullptr; }
  /// Ends the load under way: it fails with NSURLErrorCancelled.
  void stopLoading();
  std::optional<URL> url() const;
  std::string title() const { return title_; }
  bool canGoBack() const { return current_ > 0; }
  bool canGoForward() const { return current_ + 1 < history_.size(); }
  WKNavigation* goBack();
  WKNavigation* goForward();
  WKNavigation* reload();

  /// The result of `script` on the page, on main: the page's text for "document.body.innerText",
  /// its title for "document.title", a value set with `WebKitStandIn::setScriptResult`, or an
  /// error (also before a page has finished).
  void evaluateJavaScript(const std::string& script,
                          std::function<void(std::optional<JSON>, std::optional<NSError>)> completion);

  /// The page text (markup removed) of the current page.
  const std::string& pageText() const { return text_; }
  /// A person taps a link of the page.
  void followLink(const std::string& address);

 private:
  struct Loading;
  struct Entry {
    URL url;
  };
  void start(URLRequest request, WKNavigationType type, std::optional<size_t> historyIndex);
  void begin(std::shared_ptr<Loading> loading);
  void fetch(std::shared_ptr<Loading> loading);
  void arrived(const std::shared_ptr<Loading>& loading, int status, const std::string& body,
               const std::optional<std::string>& title);
  void failed(const std::shared_ptr<Loading>& loading, const NSError& error, bool provisional);

  std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
  std::weak_ptr<WKUIDelegate> uiDelegate_;
  std::shared_ptr<UIScrollView> scrollView_;
  std::shared_ptr<Loading> loading_;
  std::vector<Entry> history_;
  size_t current_ = 0;
  std::string title_;
  std::string text_;
  bool hasPage_ = false;
  std::shared_ptr<URLSession> session_;
};

/// Scripted pages and the record of loads: the web outside the app, so `shared()` is kept across
/// `Environment::restartProcess()`.
class WebKitStandIn {
 public:
  struct Page {
    std::string html;
    int statusCode = 200;
    TimeInterval delay = 0;          // on the clock, before the page arrives
    std::optional<NSError> failure;  // fails instead of arriving
    bool failAfterCommit = false;    // the failure comes after the page began to arrive (didFail)
  };
  struct Load {
    std::string url;
    WKNavigationType type;
  };

  static std::shared_ptr<WebKitStandIn> shared();
  /// Loads of `address` (exact text) give `page` instead of going to the network.
  void scriptPage(const std::string& address, Page page);
  void setScriptResult(const std::string& script, JSON result);
  std::vector<Load> loads() const;

 private:
  friend class WKWebView;
  std::map<std::string, Page> pages_;
  std::map<std::string, JSON> scriptResults_;
  std::vector<Load> loads_;
};

/// Makes "WKWebView" known to interface files (and lookups by name) in the current Environment.
void registerWebKitClasses();
