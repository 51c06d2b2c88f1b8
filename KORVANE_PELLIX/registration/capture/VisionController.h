#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class BorderUIView;
class ContinueButton;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UITapGestureRecognizer;

/// The portrait's view: clear, laid out by constraints only.
class VisionCustomImageView : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

/// The portrait step of the photo road: the face check (`KYC_NON_CHIP`, against the portrait
/// read from the document photograph) gives the portrait, which the review can turn or clear;
/// continue opens the final form with whether an owner already has the registration's phone
/// number as user name. Made with no arguments, from the interface file of its name. Main thread.
class VisionController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UILabelPadding_Center> lbl_tip;
  std::weak_ptr<UIImageView> imageResult;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<UIButton> btn_open_picker;
  std::weak_ptr<BorderUIView> borderUIView;

  /// The user name to propose: the registration's phone number ("rsspPhone").
  std::string username;
  /// Whether an owner with `username` exists; only a clear "no" from the service makes it false.
  bool userIsExisted = true;

  void showPortrait(const std::shared_ptr<UIImage>& picture);

  void openPickerWithSender(UIButton& sender);
  void openCameraWithTap(UITapGestureRecognizer& sender);
  void tapContinueWithSender(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);

 private:
  void startFaceCheck();
  void openReview();
};
