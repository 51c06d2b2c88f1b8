#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;

/// The chip road's guide: three steps in the wording of the document the choice recorded in
/// `Navexv2`. Continue dismisses it and the document choice presents the scan guide (`ScanMRZ`);
/// back returns to the choice. Made with no arguments, from the interface file of its name.
class AuthenticationTermViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<UIImageView> logo_center;
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UILabel> lblAuthenTerm;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UILabel> lbl_step1;
  std::weak_ptr<UILabel> lbl_step2;
  std::weak_ptr<UILabel> lbl_step3;
  std::weak_ptr<UILabel> lbl_num_step1;
  std::weak_ptr<UILabel> lbl_num_step2;
  std::weak_ptr<UILabel> lbl_num_step3;

  void btnBackTap(UIBarButtonItem& sender);
  void btnContinueTap(UIButton& sender);
};
