#pragma once

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewController.h"
#include "platform/webkit/WKWebView.h"

#include <memory>
#include <optional>
#include <string>

struct AWSV4Info;
struct VexaCAInfomation;

/// What the help, terms and privacy pages share: a web view that loads the page's link with the
/// protocol's cache policy and 60 seconds, the spinner while a page loads (hidden when it
/// finishes or fails, and by back), a title once a valid link loads, and back from the left. No
/// link, or one that is not a valid address, leaves the page empty and its title unset. Made
/// with its plain initialiser; its layout is its interface file. Main thread.
class LinkWebPage : public UIViewController, public WKNavigationDelegate, public WKUIDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<WKWebView> webView;
  std::weak_ptr<UINavigationItem> navItem;

  void loadView() override;
  void viewDidLoad() override;
  void goBack_clicked(UIBarButtonItem& sender);

  void didStartProvisionalNavigation(WKWebView& webView, WKNavigation* navigation) override;
  void didFinish(WKWebView& webView, WKNavigation* navigation) override;
  void didFailProvisionalNavigation(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;
  void didFail(WKWebView& webView, WKNavigation* navigation, const NSError& error) override;

 protected:
  /// The page's address, nothing when none can be read.
  virtual std::optional<std::string> pageLink() const = 0;
  /// The localisation key of the title shown once the page loads.
  virtual std::string titleKey() const = 0;

  /// The contact data's link of the current language (`contact`), else the configuration's
  /// (`configured`); nothing, with "Invalid Awsv4" logged at ERROR, when neither reads.
  static std::optional<std::string> contactOrConfiguredLink(std::string VexaCAInfomation::*contact,
                                                            std::string AWSV4Info::*configured);
};

/// Registers a page class with its outlets and back action, as its interface file names them.
template <class Page>
void registerLinkWebPage(UIClassRegistry& registry) {
  registry.registerClass<Page, UIViewController>()
      .outlet("webView", &Page::webView)
      .outlet("navItem", &Page::navItem)
      .action("goBack_clicked:", &Page::goBack_clicked);
}
