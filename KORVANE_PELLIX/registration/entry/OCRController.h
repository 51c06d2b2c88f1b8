#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VERIKOScanDocumentView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>

class UIBarButtonItem;
class UIButton;
class UIImage;
class UINavigationBar;
class UINavigationItem;

/// How the document camera hands its result to the screen that opened it; both run on main,
/// after the camera screen has been dismissed.
class OCRControllerDelegate {
 public:
  virtual ~OCRControllerDelegate() = default;
  virtual void didCapture(std::shared_ptr<UIImage> image) = 0;
  virtual void didFail(VERIKOError error) = 0;
};

/// The camera page on which one side of the document is photographed, around the framework's
/// document scan view: scanning from will-appear to did-disappear; a photo closes it animated and
/// then reaches the delegate; a Base64-only answer just closes it; an error closes it unanimated
/// and then reaches the delegate. It closes once per capture: a second answer of the same capture
/// changes nothing. Made with no arguments, from the interface file of its name. Main thread.
class OCRController : public UIViewController, public VERIKOScanDocumentViewDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  /// Held strongly, as the opener sets it.
  std::shared_ptr<OCRControllerDelegate> delegate;
  std::shared_ptr<VERIKOScanDocumentView> scanView = UIView::make<VERIKOScanDocumentView>(CGRect{});
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIButton> captureButton;

  void captureButtonTapped(UIButton& sender);
  void captureImage();
  void back(UIBarButtonItem& sender);

  void didHandleCaptureAsUIImage(VERIKOScanDocumentView& view, std::shared_ptr<UIImage> image) override;
  void didHandleCaptureImageBase64(VERIKOScanDocumentView& view, const std::string& base64) override;
  void didHandleError(VERIKOScanDocumentView& view, VERIKOError error) override;

 private:
  /// Dismisses once; later calls (the same capture's second answer) do nothing.
  void closeOnce(bool animated, std::function<void()> then);
  bool laidOut_ = false;
  bool closing_ = false;
};
