#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UIScrollView;

/// How a usable photograph of the document looks, and the three faults that make one unusable
/// (blur, a cut-off corner, glare), drawn on the sample. Every continue opens a new photographs
/// screen, so its boxes start empty. Made with no arguments, from the interface file of its name.
class CaptureGuideController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIScrollView> scrollView;
  std::weak_ptr<UILabelPadding_Center> lbl_guide;
  std::weak_ptr<UILabel> lbl_titleGuide;
  std::weak_ptr<UIImageView> img_success;
  std::weak_ptr<UIView> view_success;
  std::weak_ptr<UIImageView> img_blur;
  std::weak_ptr<UIView> view_blur;
  std::weak_ptr<UILabelPadding_Center> lbl_blur;
  std::weak_ptr<UIImageView> img_lostangle;
  std::weak_ptr<UIView> view_lostangle;
  std::weak_ptr<UILabelPadding_Center> lbl_lostangle;
  std::weak_ptr<UIImageView> img_glare;
  std::weak_ptr<UIView> view_glare;
  std::weak_ptr<UILabelPadding_Center> lbl_glare;
  std::weak_ptr<UIView> view_warning;
  std::weak_ptr<UIImageView> img_waring;
  std::weak_ptr<UILabel> lbl_waring;
  std::weak_ptr<ContinueButton> continueButton;

  void continueTap(UIButton& sender);
  void backTap(UIBarButtonItem& sender);

 private:
  void addBadge(UIImageView& sample, const char* imageName);
};
