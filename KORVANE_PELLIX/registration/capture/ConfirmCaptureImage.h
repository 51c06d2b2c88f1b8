#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

class CustomUIView;
class UIButton;
class UIImage;

/// The photo on the review screen; no behaviour of its own.
class ImageCapture : public UIImageView {
 public:
  using UIImageView::UIImageView;
};

/// One registration photograph, full screen: turned a quarter left or right as often as wanted,
/// then saved back into its slot of the screen that opened it (a document photo of
/// `SendCaptureImage`, the portrait of `VisionController`) or cleared from it, each once this
/// screen has been dismissed. Made with no arguments, from the interface file of its name; the
/// opener sets the fields below first. Main thread.
class ConfirmCaptureImage : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

  std::shared_ptr<UIImage> image;
  bool isFrontend = false;
  bool isPassport = false;
  bool isSelfie = false;
  bool isEditingImage = false;
  bool isDocumentScan = false;

  std::shared_ptr<UIImageView> imageView;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIButton> clear;
  std::weak_ptr<UIButton> rotateLeft;
  std::weak_ptr<UIButton> rotateRight;
  std::weak_ptr<UIButton> save;

  void leftRotateWithSender(UIButton& sender);
  void rightRotateWithSender(UIButton& sender);
  void saveWithSender(UIButton& sender);
  void clearWithSender(UIButton& sender);

  void layoutImage(const std::shared_ptr<UIImage>& picture);
  void rotate(float radians);
  void savePhoto();
  void clearPhoto();
};

/// `self` turned by `radians` (clockwise on screen) into the floor of its turned bounds, at its
/// own scale; nothing when no drawing context opens for it.
std::shared_ptr<UIImage> rotated(const UIImage& self, float radians);

/// Lays `view` out centred on `container`, its longer side 0.9 of `container`'s width and the
/// other after `picture`'s proportions, after removing every constraint that involves it; shows
/// `picture` in a rounded frame of the enabled-text colour.
void fitPhoto(UIImageView& view, UIView& container, const std::shared_ptr<UIImage>& picture);
