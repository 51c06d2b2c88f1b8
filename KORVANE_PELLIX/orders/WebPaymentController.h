#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/webkit/WKWebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CustomUIView;
class UIBarButtonItem;
class UIViewSafeArea;

/// A payment page in a web view, laid out from its interface file: the presenter sets
/// `urlString` before presenting; the back button steps back through the page's history and,
/// on the first page, closes the screen (telling an add-or-upgrade confirmation beneath it to
/// finish with status 2). Pages load with the system's trust. Main thread.
class WebPaymentController : public UIViewController, public WKNavigationDelegate, public WKUIDelegate {
 public:
  using UIViewController::UIViewController;

  std::shared_ptr<UIViewSafeArea> safeView;
  std::weak_ptr<CustomUIView> mainView;
  std::weak_ptr<WKWebView> webView;
  std::string urlString;
  std::optional<int64_t> credentialID;
  std::optional<std::string> subjectDN;
  std::optional<std::string> iccid;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  void back_clicked(UIBarButtonItem& sender);
  virtual void goBackOrClose();

  void didFinish(WKWebView& webView, WKNavigation* navigation) override;
  /// What the page's first "pre" element held after the last finished page; nothing reads it.
  std::optional<std::string> preText() const { return preText_; }

 private:
  std::optional<std::string> preText_;
};
