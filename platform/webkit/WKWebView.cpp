/*
 * Loads pages for the web view, from those scripted in WebKitStandIn or else through a URLSession,
 * and keeps their title, visible text and history. A navigation passes through start, the
 * delegate's policy decision, begin and fetch, and ends in arrived or failed. loading_ holds the
 * one navigation in progress and doubles as its token: each asynchronous step compares it with the
 * Loading it captured and gives up if they differ. Callbacks hold the view weakly, and network
 * answers hop to the main queue before touching its state, which has no lock.
 */
#include "platform/webkit/WKWebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionDelegate.h"

#include <cctype>
#include "platform/uikit/UIClassRegistry.h"

namespace {

// Returns what lies between the end of the opening tag and the closing tag, or "" if either is
// missing. The search runs on a lower-case copy, so open and close must be given in lower case.
// Lowering works byte by byte and keeps the length, so positions found in the copy also fit html.
// In "<P>Hi</P>" with "<p" and "</p>", '>' is at 2 and the close at 5, which gives 5 - 2 - 1 = 2
// characters, "Hi".
std::string between(const std::string& html, const std::string& open, const std::string& close) {
  std::string lower = html;
  for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto start = lower.find(open);
  if (start == std::string::npos) return "";
  start = lower.find('>', start);
  if (start == std::string::npos) return "";
  auto end = lower.find(close, start);
  if (end == std::string::npos) return "";
  return html.substr(start + 1, end - start - 1);
}

std::string decodeEntities(std::string text) {
  // &amp; has to come last: "&amp;lt;" then ends as the literal text "&lt;". Decoded first, it
  // would turn into "&lt;" and then wrongly into "<".
  const std::pair<const char*, const char*> entities[] = {{"&nbsp;", " "},  {"&lt;", "<"},  {"&gt;", ">"},
                                                          {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (auto [entity, plain] : entities) {
    size_t at;
    while ((at = text.find(entity)) != std::string::npos) text.replace(at, std::string(entity).size(), plain);
  }
  return text;
}

// Reduces each run of white space to one space and trims both ends: " a \n b " becomes "a b".
// Leading space is dropped because nothing is added while out is empty.
std::string collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string visibleText(const std::string& html) {
  std::string body = between(html, "<body", "</body>");
  // A fragment without a body element, or with an empty one, is read as a whole.
  const std::string& source = body.empty() ? html : body;
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '<') {
      // Script and style bodies are not text.
      for (const char* skipped : {"script", "style", "title", "head"}) {
        std::string tag = std::string("<") + skipped;
        if (source.compare(i, tag.size(), tag) == 0) {
          // Jumps to the '<' of the closing tag, and inTag then swallows the rest of that tag up
          // to its '>'. Without a closing tag the position stays, and only the opening tag is left
          // out.
          auto end = source.find(std::string("</") + skipped, i);
          if (end != std::string::npos) i = end;
          break;
        }
      }
      inTag = true;
      // A tag counts as a space, so "a<br>b" reads "a b" and not "ab". collapse removes the
      // surplus.
      out += ' ';
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      out += c;
    }
  }
  // Entities are decoded after the tags are gone, so "&lt;b&gt;" shows as "<b>" and is not taken
  // for markup.
  return collapse(decodeEntities(out));
}

}  // namespace

// A delegate that does not override this allows each navigation. An override has to call the
// handler, because start goes on to begin only from there.
void WKNavigationDelegate::decidePolicyFor(
    WKWebView&, const WKNavigationAction&, std::shared_ptr<WKWebpagePreferences> preferences,
    std::function<void(WKNavigationActionPolicy, std::shared_ptr<WKWebpagePreferences>)> decisionHandler) {
  decisionHandler(WKNavigationActionPolicy::allow, std::move(preferences));
}

void WKNavigationDelegate::didReceiveChallenge(
    WKWebView&, const URLAuthenticationChallenge&,
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion) {
  completion(URLSessionAuthChallengeDisposition::performDefaultHandling, nullptr);
}

// One navigation from start to its end. It is shared between loading_ and the pending callbacks,
// and its address is what tells a current navigation from a superseded one. The WKNavigation
// pointers given to callers and delegates point into it, so they are valid only while something
// holds the Loading.
struct WKWebView::Loading {
  WKNavigation navigation;
  URLRequest request;
  WKNavigationType type;
  std::optional<size_t> historyIndex;  // back and forward move within the history
  std::shared_ptr<URLSessionDataTask> task;
  bool ended = false;
  Loading(URLRequest r, WKNavigationType t, std::optional<size_t> i)
      : request(std::move(r)), type(t), historyIndex(i) {}
};

namespace {

// Hands the server-trust challenge to the web view's navigation delegate, on main.
class ChallengeForwarder : public URLSessionDelegate {
 public:
  // Weak, because the view owns the session and the session keeps its delegate; a strong pointer
  // would close a cycle and the view would never be destroyed.
  explicit ChallengeForwarder(std::weak_ptr<WKWebView> webView) : webView_(std::move(webView)) {}
  void didReceiveChallenge(URLSession&, const URLAuthenticationChallenge& challenge,
                           URLSessionChallengeCompletion completion) override {
    // Copied into a local so that the block does not depend on this forwarder still being alive.
    auto webView = webView_;
    DispatchQueue::main().async([webView, challenge, completion] {
      auto view = webView.lock();
      auto delegate = view ? view->navigationDelegate() : nullptr;
      // The challenge is answered even when the view or its delegate has gone, since the request
      // waits until completion is called.
      if (!delegate) return completion(URLSessionAuthChallengeDisposition::performDefaultHandling, nullptr);
      delegate->didReceiveChallenge(*view, challenge, completion);
    });
  }

 private:
  std::weak_ptr<WKWebView> webView_;
};

}  // namespace

void WKWebView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  scrollView_ = UIView::make<UIScrollView>(CGRect{{0, 0}, frame.size});
  addSubview(scrollView_);
}

bool WKWebView::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  scrollView_ = UIView::make<UIScrollView>(CGRect{{0, 0}, frame().size});
  addSubview(scrollView_);
  return true;
}

WKWebView::~WKWebView() {
  // Pending callbacks hold the view weakly and do nothing once it is gone, so only the network
  // work has to be stopped here.
  if (loading_ && loading_->task) loading_->task->cancel();
  if (session_) session_->invalidateAndCancel();
}

std::optional<URL> WKWebView::url() const {
  // While a navigation is in progress its target is reported, not the page still shown. If it
  // fails, the address falls back to the current history entry.
  if (loading_) return loading_->request.url();
  if (history_.empty()) return std::nullopt;
  return history_[current_].url;
}

WKNavigation* WKWebView::load(URLRequest request) {
  start(std::move(request), WKNavigationType::other, std::nullopt);
  // Null when the navigation is already over by now, for example because the delegate refused it
  // within start.
  return loading_ ? &loading_->navigation : nullptr;
}

WKNavigation* WKWebView::goBack() {
  if (!canGoBack()) return nullptr;
  // Only the target index is passed on. current_ moves in arrived, so a failed step back leaves
  // the history position unchanged.
  start(URLRequest(history_[current_ - 1].url), WKNavigationType::backForward, current_ - 1);
  return loading_ ? &loading_->navigation : nullptr;
}

WKNavigation* WKWebView::goForward() {
  if (!canGoForward()) return nullptr;
  start(URLRequest(history_[current_ + 1].url), WKNavigationType::backForward, current_ + 1);
  return loading_ ? &loading_->navigation : nullptr;
}

WKNavigation* WKWebView::reload() {
  if (history_.empty()) return nullptr;
  // Passing current_ as the index makes arrived stay on this entry instead of adding a new one.
  start(URLRequest(history_[current_].url), WKNavigationType::reload, current_);
  return loading_ ? &loading_->navigation : nullptr;
}

void WKWebView::followLink(const std::string& address) {
  auto url = URL::make(address);
  if (!url) return;
  start(URLRequest(*url), WKNavigationType::linkActivated, std::nullopt);
}

void WKWebView::stopLoading() {
  // The local copy is needed: failed takes the pointer by reference and resets loading_, so
  // passing loading_ itself would leave it with a null pointer when it calls the delegate.
  auto loading = loading_;
  if (!loading) return;
  if (loading->task) loading->task->cancel();
  // loading_ is cleared here, so the cancelled task's own answer, which arrives later on main, no
  // longer matches and the failure is reported once.
  failed(loading, NSError::make(NSURLErrorDomain, -999, "cancelled"), /*provisional=*/true);
}

void WKWebView::start(URLRequest request, WKNavigationType type, std::optional<size_t> historyIndex) {
  if (!request.url()) return;
  if (loading_) stopLoading();
  auto loading = std::make_shared<Loading>(std::move(request), type, historyIndex);
  loading_ = loading;
  auto standIn = WebKitStandIn::shared();
  // Logged before the policy decision, so loads() also lists navigations that the delegate
  // refuses.
  standIn->loads_.push_back({loading->request.url()->absoluteString(), type});
  auto delegate = navigationDelegate();
  if (!delegate) return begin(loading);
  std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
  delegate->decidePolicyFor(*this, WKNavigationAction{loading->request, type}, std::make_shared<WKWebpagePreferences>(),
                            [weak, loading](WKNavigationActionPolicy policy, std::shared_ptr<WKWebpagePreferences>) {
                              auto self = weak.lock();
                              // The delegate may decide later. By then the view may have gone or
                              // another navigation may have started, and the late answer is
                              // ignored.
                              if (!self || self->loading_ != loading) return;
                              if (policy == WKNavigationActionPolicy::cancel) {
                                self->loading_.reset();  // a refused navigation says nothing more
                                return;
                              }
                              self->begin(loading);
                            });
}

void WKWebView::begin(std::shared_ptr<Loading> loading) {
  if (auto delegate = navigationDelegate()) delegate->didStartProvisionalNavigation(*this, &loading->navigation);
  if (loading_ != loading) return;  // stopped by the delegate
  fetch(std::move(loading));
}

void WKWebView::fetch(std::shared_ptr<Loading> loading) {
  std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
  auto standIn = WebKitStandIn::shared();
  auto address = loading->request.url()->absoluteString();
  // The key is the exact absolute address, so a different query or a trailing slash misses the
  // scripted page and goes to the network.
  auto scripted = standIn->pages_.find(address);
  if (scripted != standIn->pages_.end()) {
    auto page = scripted->second;
    TimeInterval timeout = loading->request.timeoutInterval();
    // Only a delay longer than the timeout fails. With a timeout of 10, a delay of 30 fails after
    // 10 seconds with -1001, while a delay of exactly 10 still delivers the page.
    bool timesOut = page.delay > timeout;
    DispatchQueue::main().asyncAfter(timesOut ? timeout : page.delay, [weak, loading, page, timesOut] {
      auto self = weak.lock();
      if (!self || self->loading_ != loading) return;
      if (timesOut)
        return self->failed(loading, NSError::make(NSURLErrorDomain, -1001, "The request timed out."), true);
      // failAfterCommit decides which callback the delegate gets: didFail when it is set,
      // didFailProvisionalNavigation otherwise.
      if (page.failure) return self->failed(loading, *page.failure, !page.failAfterCommit);
      self->arrived(loading, page.statusCode, page.html, std::nullopt);
    });
    return;
  }
  // Created at the first network load and reused afterwards, so views that show only scripted
  // pages never open a session.
  if (!session_) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    session_ = URLSession::make(configuration, std::make_shared<ChallengeForwarder>(weak));
  }
  loading->task = session_->dataTask(
      loading->request,
      [weak, loading](std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
        DispatchQueue::main().async([weak, loading, data, response, error] {
          auto self = weak.lock();
          if (!self || self->loading_ != loading) return;
          if (error) return self->failed(loading, *error, true);
          auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
          std::string body = data ? std::string(data->begin(), data->end()) : std::string();
          // The status does not change the outcome, as arrived ignores it: a 404 with a body
          // becomes the current page and ends in didFinish.
          self->arrived(loading, http ? http->statusCode() : 200, body, std::nullopt);
        });
      });
  loading->task->resume();
}

void WKWebView::arrived(const std::shared_ptr<Loading>& loading, int, const std::string& body,
                        const std::optional<std::string>& title) {
  // Cleared before the delegate is told, so a load started from didFinish does not first cancel
  // this finished one.
  loading_.reset();
  URL url = *loading->request.url();
  if (loading->historyIndex) {
    current_ = *loading->historyIndex;
  } else {
    // A new page drops whatever lay ahead in the history.
    if (!history_.empty()) history_.erase(history_.begin() + long(current_) + 1, history_.end());
    history_.push_back({url});
    current_ = history_.size() - 1;
  }
  title_ = title.value_or(collapse(decodeEntities(between(body, "<title", "</title>"))));
  text_ = visibleText(body);
  hasPage_ = true;
  if (auto delegate = navigationDelegate()) delegate->didFinish(*this, &loading->navigation);
}

void WKWebView::failed(const std::shared_ptr<Loading>& loading, const NSError& error, bool provisional) {
  // Drops failures of a navigation that was stopped or replaced. Resetting loading_ before the
  // call below lets the delegate start a new load at once.
  if (loading_ != loading) return;
  loading_.reset();
  auto delegate = navigationDelegate();
  if (!delegate) return;
  if (provisional)
    delegate->didFailProvisionalNavigation(*this, &loading->navigation, error);
  else
    delegate->didFail(*this, &loading->navigation, error);
}

void WKWebView::evaluateJavaScript(const std::string& script,
                                   std::function<void(std::optional<JSON>, std::optional<NSError>)> completion) {
  std::optional<JSON> result;
  auto standIn = WebKitStandIn::shared();
  auto scripted = standIn->scriptResults_.find(script);
  // A scripted result comes first, even for the three built-in expressions, which otherwise need a
  // loaded page. Other scripts end in a JavaScript exception error.
  if (scripted != standIn->scriptResults_.end())
    result = scripted->second;
  else if (hasPage_ && (script == "document.body.innerText" || script == "document.documentElement.innerText"))
    result = text_;
  else if (hasPage_ && script == "document.title")
    result = title_;
  // The result is fixed now, but the completion runs later on main, so it is never called from
  // within evaluateJavaScript.
  DispatchQueue::main().async([result, completion = std::move(completion)] {
    if (result) return completion(result, std::nullopt);
    completion(std::nullopt,
               NSError::make(WKErrorDomain, WKErrorJavaScriptExceptionOccurred, "A JavaScript exception occurred"));
  });
}

std::shared_ptr<WebKitStandIn> WebKitStandIn::shared() {
  // The scripted pages are the web's, outside the app: they outlast a restart of its process.
  return Environment::current().deviceShared<WebKitStandIn>([] { return std::make_shared<WebKitStandIn>(); });
}

// Scripting an address again replaces its earlier page. A fetch already waiting keeps the copy it
// took.
void WebKitStandIn::scriptPage(const std::string& address, Page page) { pages_[address] = std::move(page); }

void WebKitStandIn::setScriptResult(const std::string& script, JSON result) {
  scriptResults_[script] = std::move(result);
}

std::vector<WebKitStandIn::Load> WebKitStandIn::loads() const { return loads_; }

void registerWebKitClasses() { UIClassRegistry::shared().registerClass<WKWebView, UIView>(); }
