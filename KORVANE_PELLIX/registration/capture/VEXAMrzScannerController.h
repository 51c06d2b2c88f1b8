#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VERIKOScanMRZView.h"

#include <memory>

class NSLayoutConstraint;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationBar;
class UINavigationItem;
class UIStackView;

/// The camera scanner of the machine-readable zone, over the scan guide: hosts the framework's
/// scan view (scanning while on screen), shows a scan error in an alert whose button scans
/// again, and looks the read document number up (`passport_no` or `card_no` by
/// `Navexv2.isPassport`). An answer unwinds the scanner and the guide; the document choice then
/// presents `NFCStep1ViewController` for a known identity, `PhoneOTPController` for an unknown
/// one. A lookup without an answer keeps the scanner. Made with no arguments, from the interface
/// file of its name.
class VEXAMrzScannerController : public UIViewController, public VERIKOScanMRZViewDelegate {
 public:
  using UIViewController::UIViewController;

  /// After load, when the hint row starts to slide into place.
  static constexpr double helperDelay = 2.0;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIView> cameraView;
  std::shared_ptr<VERIKOScanMRZView> mrzView = UIView::make<VERIKOScanMRZView>();
  std::weak_ptr<NSLayoutConstraint> y_helperStack;
  std::weak_ptr<UILabel> lbl_helper_mrz;
  std::weak_ptr<UIButton> btn_clickhere;
  std::weak_ptr<UIStackView> stack_helper;

  void backAction(UIBarButtonItem& sender);
  void openInputAction(UIButton& sender);
  void verikoMrzScannerViewDidFinnish(VERIKOScanMRZView& view, const VERIKOResult<bool>& result) override;

  void layoutScanView();
  void revealHelper();
  /// Unwinds the scanner and the guide, then the document choice presents the next step.
  void continueAfterLookup(bool exists);
  /// The scan error's alert: its text logged, its button scanning again. Main thread.
  void showScanError(VERIKOError error);
};

/// The chip road's step after a lookup that answered: `NFCStep1ViewController` for a known
/// identity, else `PhoneOTPController`.
std::shared_ptr<UIViewController> chipRoadStepAfterLookup(bool exists);
