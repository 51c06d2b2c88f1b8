#pragma once

#include "KORVANE_PELLIX/registration/entry/OCRController.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UIScrollView;
class UIStackView;
class UITapGestureRecognizer;

/// The photo of one side of the document, or the placeholder; no behaviour of its own.
class CaptureImageCustom : public UIImageView {
 public:
  using UIImageView::UIImageView;
};

/// What the document check hands to the continue action.
enum class DocumentCheckResult : uint8_t { valid = 0, invalidDocumentType = 1, noPhotograph = 4, ownerExists = 5 };

/// The document's photographs on the photo road: the front of a passport, the front and back of
/// a card, each taken on `OCRController` and reviewed on `ConfirmCaptureImage`. Continue has the
/// framework read them and the service say whether the document already has an owner; a new one
/// keeps the photos in `RegistrationHelper` and opens the portrait. Made with no arguments, from
/// the interface file of its name. Main thread.
class SendCaptureImage : public UIViewController, public OCRControllerDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UILabelPadding_Center> lbl_title;
  std::weak_ptr<UILabelPadding_Center> lbl_tip;
  std::weak_ptr<UILabelPadding_Center> lbl_frontend;
  std::weak_ptr<UILabelPadding_Center> lbl_backend;
  std::weak_ptr<CaptureImageCustom> img_frontend;
  std::weak_ptr<CaptureImageCustom> img_backend;
  std::weak_ptr<UIView> frontendView;
  std::weak_ptr<UIView> backendView;
  std::weak_ptr<UIStackView> stackBothend;
  std::weak_ptr<UIScrollView> scrollView;
  std::weak_ptr<ContinueButton> btn_continue;

  /// Only a front side to photograph; set at load from `RegistrationHelper.rsspDocumentType`.
  bool isPassport = true;
  /// The side being photographed; set by each tap on a box.
  bool isFrontend = true;

  void tapFrontEndWithSender(UITapGestureRecognizer& sender);
  void tapBackEndWithSender(UITapGestureRecognizer& sender);
  void tapContinueWithSender(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);

  /// A passport: the front photographed; else both sides.
  void updateContinueButton();
  /// Both boxes show the placeholder again.
  void resetPhotos();

  void didCapture(std::shared_ptr<UIImage> image) override;
  void didFail(VERIKOError error) override;

 private:
  void openSide(bool front);
  void handleResultOCR(const VERIKOResult<OcrInfo>& result);
  void handleExistence(const JSON& reply);
  void finish(DocumentCheckResult outcome);
  bool photographed(const std::weak_ptr<CaptureImageCustom>& side) const;
};

/// A photograph as the registration sends it: redrawn opaque at its own size, JPEG at quality
/// 0.0, Base64 without line breaks; "" when it cannot be encoded.
std::string encodedPhoto(const UIImage& photo);
