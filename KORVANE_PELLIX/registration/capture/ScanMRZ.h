#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;

/// How to hold the document for the scan of its machine-readable zone, in the passport's or the
/// citizen card's wording as `Navexv2` records. Continue opens the camera scanner over it; back
/// asks the document choice to dismiss it. Made with no arguments, from the interface file "ScanMRZ".
class ScanMRZ : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void setupView();

  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UILabel> lblname1;
  std::weak_ptr<UIImageView> img_document;
  std::weak_ptr<UILabel> lbl_1;
  std::weak_ptr<UILabel> lbl_2;
  std::weak_ptr<UILabel> lbl_3;
  std::weak_ptr<UILabel> lbl_guide_step1;
  std::weak_ptr<UILabel> lbl_guide_step2;
  std::weak_ptr<UILabel> lbl_guide_step3;
  std::weak_ptr<ContinueButton> btnCon;

  void btnCon_tapped(UIButton& sender);
  void backItemTap(UIBarButtonItem& sender);
};
