#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;

/// How to read the document's chip, NFC switched on. Continue replaces it by the chip screen
/// (`NFCStep2ViewController`) on the same presenter; a confirmed back resets the chip road and
/// closes it. Made with no arguments, from the interface file of its name.
class NFCStep1ViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void setupView();

  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UILabel> lbl1;
  std::weak_ptr<UILabel> lbl2;
  std::weak_ptr<UILabel> lbl3;
  std::weak_ptr<ContinueButton> btnCon;
  std::weak_ptr<UIImageView> img_nfc;

  void btnConTap(UIButton& sender);
  void backItemTap(UIBarButtonItem& sender);
  void confirmLeave();
};

/// The confirmation every chip-road screen asks before it abandons the road: OK resets
/// `Navexv2` (and both sessions) and dismisses `screen`; Cancel does nothing. Main queue.
void confirmLeavingChipRoad(UIViewController& screen);
