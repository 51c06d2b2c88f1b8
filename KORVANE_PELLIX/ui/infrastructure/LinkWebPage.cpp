/*
 * Loads a subclass's link into a web view and ties the spinner to the navigation callbacks.
 * viewDidLoad makes the page its web view's delegate before loading, so the first start callback
 * already shows the spinner; finishing, either kind of failure, and going back hide it. Subclasses
 * supply pageLink and titleKey, and can use contactOrConfiguredLink to choose between two stored
 * sources.
 */
#include "KORVANE_PELLIX/ui/infrastructure/LinkWebPage.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"

void LinkWebPage::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void LinkWebPage::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto web = webView.lock();
  if (!web) return;
  auto self = std::static_pointer_cast<LinkWebPage>(shared_from_this());
  web->setNavigationDelegate(std::weak_ptr<WKNavigationDelegate>(self));
  web->setUIDelegate(std::weak_ptr<WKUIDelegate>(self));
  web->scrollView()->setBounces(false);
  auto link = pageLink();
  if (!link) return;
  auto address = URL::make(*link);
  // A link needs both a scheme and a host: "example.org/help" has no scheme and "mailto:a" has no
  // host, so neither is loaded.
  if (!address || !address->scheme() || !address->host() || address->host()->empty()) return;
  if (auto item = navItem.lock()) item->setTitle(localizedText(titleKey()));
  web->load(URLRequest(*address, URLRequest::CachePolicy::useProtocolCachePolicy, 60));
}

void LinkWebPage::goBack_clicked(UIBarButtonItem&) {
  animateTransitionFromLeft(*this);
  hideSpinner(*this);
  // Dismissed without the standard animation, so that it does not compete with the transition set
  // up above.
  dismiss(/*animated=*/false);
}

void LinkWebPage::didStartProvisionalNavigation(WKWebView&, WKNavigation*) { showSpinner(*this); }

void LinkWebPage::didFinish(WKWebView&, WKNavigation*) { hideSpinner(*this); }

void LinkWebPage::didFailProvisionalNavigation(WKWebView&, WKNavigation*, const NSError&) { hideSpinner(*this); }

void LinkWebPage::didFail(WKWebView&, WKNavigation*, const NSError&) { hideSpinner(*this); }

std::optional<std::string> LinkWebPage::contactOrConfiguredLink(std::string VexaCAInfomation::*contact,
                                                                std::string AWSV4Info::*configured) {
  // The member pointers pick the field, so one function serves several pages. An empty contact
  // field counts as absent and falls through to the configuration.
  if (auto info = RsspAPI::loadCAInfomation(); info && !((*info).*contact).empty()) return (*info).*contact;
  auto configuration = RsspAPI::loadAWSV4Info();
  if (!configuration) {
    log("Invalid Awsv4", LogLevel::error);
    return std::nullopt;
  }
  return (*configuration).*configured;
}
