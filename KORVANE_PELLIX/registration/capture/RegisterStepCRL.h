#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class LabelFirstBaseLine_Right;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UILogoImage;
class UILogoImage2;
class UINavigationBar;
class UINavigationItem;
class UIScrollView;
class UIStackView;

/// The first screen of the photo road: the steps ahead, under the title the document choice
/// stored in `RegistrationHelper`; continue opens the contact entry. Made with no arguments, from
/// the interface file of its name.
class RegisterStepCRL : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<UINavigationItem> nav_title;
  std::weak_ptr<UILogoImage> logo_top;
  std::weak_ptr<UILogoImage2> logo_mid;
  std::weak_ptr<UILabelPadding_Center> lbl_title;
  std::weak_ptr<UIScrollView> scroll_list_step;
  std::weak_ptr<UIStackView> stack_list_step;
  std::weak_ptr<LabelFirstBaseLine_Right> lbl_step1;
  std::weak_ptr<LabelFirstBaseLine_Right> lbl_step2;
  std::weak_ptr<LabelFirstBaseLine_Right> lbl_step3;
  std::weak_ptr<LabelFirstBaseLine_Right> lbl_step5;
  std::weak_ptr<ContinueButton> btn_continue;

  void tapBack(UIBarButtonItem& sender);
  void tapContinueWithSender(UIButton& sender);
};
