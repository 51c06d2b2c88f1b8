#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;
class VexaMRZButton;

/// The machine-readable zone typed by hand, over the scanner: the document number and the dates
/// of birth and expiry, each edited on `MRZEditableController` and kept only in its row's right
/// label. Continue (only with all three) hands the values to the framework, the document number
/// as its last nine characters (a shorter one whole), looks the whole number up and, on an
/// answer, unwinds this screen, the scanner and the guide; the document choice then presents the
/// next step. Made with no arguments, from the interface file of its name.
class VEXAInputMRZInfoController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<VexaMRZButton> btn_cardno;
  std::weak_ptr<VexaMRZButton> btn_dob;
  std::weak_ptr<VexaMRZButton> btn_doe;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UINavigationItem> navItem;

  void openEditable(UIButton& sender);
  void openEditor(UIButton& sender);
  /// Continue is enabled exactly when all three rows hold a value.
  void updateContinueButton();
  void continueAction(UIButton& sender);
  void submitEnteredData();
  void backAction(UIBarButtonItem& sender);
  void continueAfterLookup(bool exists);
};
