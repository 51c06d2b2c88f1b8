/*
 * Shows a payment page in a web view and handles the way out of it. `viewDidLoad` makes the
 * controller the view's delegate before it starts the load, so `didFinish` is called for the first
 * page too and keeps that page's text. `goBackOrClose` first uses up the page history and only
 * then dismisses the screen.
 */
#include "KORVANE_PELLIX/orders/WebPaymentController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/urlloading/URLRequest.h"

namespace {

constexpr char kPreScript[] = "document.getElementsByTagName('pre')[0].innerHTML";

}  // namespace

void WebPaymentController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void WebPaymentController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto web = webView.lock();
  if (!web) return;
  auto self = std::static_pointer_cast<WebPaymentController>(selfController());
  web->setNavigationDelegate(std::static_pointer_cast<WKNavigationDelegate>(self));
  web->setUIDelegate(std::static_pointer_cast<WKUIDelegate>(self));
  web->scrollView()->setBounces(false);
  auto url = URL::make(urlString);
  // An address that does not parse leaves the web view empty; the back button still closes the
  // screen.
  if (!url) return;
  URLRequest request(*url);
  request.setTimeoutInterval(60);
  web->load(std::move(request));
}

void WebPaymentController::back_clicked(UIBarButtonItem&) { goBackOrClose(); }

void WebPaymentController::goBackOrClose() {
  auto web = webView.lock();
  if (web && web->isLoading()) web->stopLoading();
  if (web && web->canGoBack()) {
    web->goBack();
    return;
  }
  // Looked up before the dismissal, which breaks the link to the presenter, and held by the block
  // so that it can be told afterwards.
  auto confirmation = std::dynamic_pointer_cast<InfoCertAC>(presentingViewController());
  dismissFromLeft(*this, [confirmation] {
    if (confirmation) confirmation->finishWithResult(2, "");
  });
}

void WebPaymentController::didFinish(WKWebView& web, WKNavigation*) {
  // The page's text is kept for a page that means something by it; nothing reads it yet.
  web.evaluateJavaScript(kPreScript, [weak = weakSelf(this)](std::optional<JSON> value, std::optional<NSError>) {
    auto self = weak.lock();
    if (!self) return;
    // Without a "pre" element the script fails and gives no value; the reset keeps an earlier
    // page's text from passing for this one's.
    if (value && value->is_string())
      self->preText_ = value->get<std::string>();
    else
      self->preText_.reset();
  });
}
