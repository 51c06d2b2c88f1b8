#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"

namespace {
constexpr TimeInterval kPageTimeout = 60;
}

void TermsWeb::loadView() { loadInterfaceFile(*this, "TermsWeb"); }

std::string TermsWeb::termsAddress() {
  if (auto contact = RsspAPI::loadCAInfomation(); contact && !contact->term.empty()) return contact->term;
  if (auto configuration = RsspAPI::loadAWSV4Info()) return configuration->termLink;
  log("Invalid Awsv4", LogLevel::error);
  return "";
}

void TermsWeb::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto page = webView.lock();
  if (!page) return;
  page->setNavigationDelegate(std::weak_ptr<WKNavigationDelegate>(weakSelf(this)));
  page->setUIDelegate(std::weak_ptr<WKUIDelegate>(weakSelf(this)));
  page->scrollView()->setBounces(false);
  auto address = termsAddress();
  auto url = address.empty() ? std::nullopt : URL::make(address);
  if (!url) return;
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.terms.of.service"));
  page->load(URLRequest(*url, URLRequest::CachePolicy::useProtocolCachePolicy, kPageTimeout));
}

void TermsWeb::goBack_clicked(UIBarButtonItem&) {
  animateTransitionFromLeft(*this);
  hideSpinner(*this);
  dismiss(/*animated=*/false);
}

void TermsWeb::didStartProvisionalNavigation(WKWebView&, WKNavigation*) { showSpinner(*this); }
void TermsWeb::didFinish(WKWebView&, WKNavigation*) { hideSpinner(*this); }
void TermsWeb::didFailProvisionalNavigation(WKWebView&, WKNavigation*, const NSError&) { hideSpinner(*this); }
void TermsWeb::didFail(WKWebView&, WKNavigation*, const NSError&) { hideSpinner(*this); }
