#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/webkit/WKWebView.h"

#include <memory>
#include <optional>
#include <string>

class UIBarButtonItem;
class UINavigationItem;

/// The terms of service as a web page: the contact list's `term`, else the configuration's
/// `termLink`; opened by the settings-and-help menu. The spinner shows while a page loads; a
/// page that fails only hides it. Made with no arguments, from the interface file "TermsWeb".
class TermsWeb : public UIViewController, public WKNavigationDelegate, public WKUIDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<WKWebView> webView;
  std::weak_ptr<UINavigationItem> navItem;

  /// The page's address: the contact `term`, else `termLink`, else "" (logged "Invalid Awsv4").
  static std::string termsAddress();

  void goBack_clicked(UIBarButtonItem& sender);
  void didStartProvisionalNavigation(WKWebView& webView, WKNavigation* navigation) override;
  void didFinish(WKWebView& webView, WKNavigation* navigation) override;
  void didFailProvisionalNavigation(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;
  void didFail(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;
};
