#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationItem;
class UITextView;

/// What the consent and the terms screens share: a text to read, agree enabled once the owner
/// scrolled to within 40 points of its end (at once when it fits) and never disabled again, and
/// don't agree. Made with no arguments, from the interface file named after the screen.
class AgreementScreen : public UIViewController, public UIScrollViewDelegate {
 public:
  using UIViewController::UIViewController;

  void viewDidLoad() override;

  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UITextView> termTextView;
  std::weak_ptr<UIView> view_tf;
  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<ContinueButton> btn_agree;
  std::weak_ptr<ContinueButton> btn_dontAgree;
  std::weak_ptr<UILabel> lblTerm;

  void scrollViewDidScroll(UIScrollView& scrollView) override;
  /// Enables agree when the text view shows its end, give or take 40 points.
  void checkScrolledToEnd();

  virtual void btnAgree(UIButton& sender) = 0;
  virtual void btnDontAgree(UIButton& sender) = 0;
  virtual void backItemTap(UIBarButtonItem& sender) = 0;

 protected:
  virtual std::string headingKey() const = 0;
  virtual NSAttributedString bodyText() const = 0;
};
