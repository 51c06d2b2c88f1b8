/*
 * Gathers the document's photos, has them read, checks whether the document is already registered,
 * and hands them on to the portrait step. The image views are the state: a side counts as taken
 * when its view holds something other than the placeholder, and the taps, the continue button and
 * the hand-over all ask photographed for that. Continue runs as a chain, tapContinueWithSender to
 * handleResultOCR to handleExistence, whose outcomes go to finish as a DocumentCheckResult. The
 * steps hold the screen weakly, since the replies come later.
 */
#include "KORVANE_PELLIX/registration/capture/SendCaptureImage.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/ConfirmCaptureImage.h"
#include "KORVANE_PELLIX/registration/capture/VisionController.h"
#include "KORVANE_PELLIX/registration/service/ImageResizing.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include <cstdio>

std::string encodedPhoto(const UIImage& photo) {
  // JPEG has no transparency, so the photo is redrawn opaque first. Quality 0.0 is the strongest
  // compression, which keeps the text sent small. If the redrawing or the encoding fails, the
  // result is "".
  auto opaque = resized(photo, /*opaque=*/true, 1);
  auto jpeg = opaque ? opaque->jpegData(0.0) : std::nullopt;
  return jpeg ? base64EncodedString(*jpeg) : std::string();
}

void SendCaptureImage::loadView() { loadInterfaceFile(*this, "SendCaptureImage"); }

void SendCaptureImage::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) addCancelToRootButton(item);
  // This setting lives in a shared object and is made before the document kind is known here; the
  // kind itself goes to the framework with the getOCRInfo call.
  ICAOConfiguration::shared()->setTypeDocumentOCR(DocumentTypeOCR::CARD);
  auto self = selfController();
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::labelize);
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::animate);
  if (auto scroll = scrollView.lock()) scroll->setBounces(false);
  auto screen = std::static_pointer_cast<SendCaptureImage>(self);
  const std::pair<std::weak_ptr<CaptureImageCustom>, std::weak_ptr<UIView>> sides[] = {{img_frontend, frontendView},
                                                                                       {img_backend, backendView}};
  for (const auto& [photo, box] : sides) {
    if (auto image = photo.lock()) {
      image->setTintColor(enableTextColor());
      image->setImage(editionImage("camera-plus"));
    }
    if (auto frame = box.lock()) {
      // Without clipping, a photo would stick out over the rounded corners of its box.
      frame->setClipsToBounds(true);
      frame->layer()->setBorderWidth(1);
      frame->layer()->setBorderColor(enableTextColor().cgColor());
      frame->layer()->setCornerRadius(15);
      // A view with interaction switched off receives no touches, and the tap recognizers added
      // below would never fire.
      frame->setUserInteractionEnabled(true);
    }
  }
  const std::pair<std::weak_ptr<UIView>, void (SendCaptureImage::*)(UITapGestureRecognizer&)> taps[] = {
      {frontendView, &SendCaptureImage::tapFrontEndWithSender}, {backendView, &SendCaptureImage::tapBackEndWithSender}};
  for (const auto& [weak, action] : taps)
    if (auto box = weak.lock()) {
      // A recognizer belongs to one view at a time, so each box gets its own.
      auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
      tap->addTarget(screen, action);
      box->addGestureRecognizer(tap);
    }
  auto registration = RegistrationHelper::shared();
  const std::string title = registration->navigationTitle();
  if (auto bar = navBar.lock()) styleRegistrationBar(*bar, title);
  if (auto item = navItem.lock()) item->setTitle(title);
  const std::pair<std::weak_ptr<UILabelPadding_Center>, const char*> texts[] = {
      {lbl_title, "text.register.prompt.sendcapture.title"},
      {lbl_tip, "text.register.prompt.sendcapture.tip"},
      {lbl_frontend, "text.register.prompt.sendcapture.frontend"},
      {lbl_backend, "text.register.prompt.sendcapture.backend"}};
  for (const auto& [weak, key] : texts)
    if (auto label = weak.lock()) label->setText(localizedText(key));
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    // Nothing is photographed yet at load. updateContinueButton enables the button later and, as
    // here, calls setupView after changing the state.
    button->setEnabled(false);
    button->setupView();
  }
  // Read before the boxes are shown or hidden below. The same flag later decides which photos
  // continue needs and how the document is sent for reading.
  isPassport = registration->rsspDocumentType() == RsspDocumentType::passport;
  if (auto stack = stackBothend.lock()) stack->setHidden(false);
  if (auto box = frontendView.lock()) box->setHidden(false);
  if (auto image = img_frontend.lock()) image->setHidden(false);
  if (auto box = backendView.lock()) box->setHidden(isPassport);
  if (auto image = img_backend.lock()) image->setHidden(isPassport);
  // A passport has no back: its caption over no box would ask for one.
  if (auto caption = lbl_backend.lock()) caption->setHidden(isPassport);
}

// Layout is where the button catches up with the photos: resetPhotos changes the images and merely
// asks for a layout, relying on this call to disable the button again.
void SendCaptureImage::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  updateContinueButton();
}

// A missing view, a view without an image and the placeholder all count as not photographed.
// Whatever is shown in an empty box must therefore be an image that isCameraPlusPlaceholder
// recognizes.
bool SendCaptureImage::photographed(const std::weak_ptr<CaptureImageCustom>& side) const {
  auto view = side.lock();
  auto image = view ? view->image() : nullptr;
  return image && !isCameraPlusPlaceholder(*image);
}

void SendCaptureImage::updateContinueButton() {
  // A photo fits its box; the placeholder's camera stays its own size in the middle.
  for (const auto& side : {img_frontend, img_backend})
    if (auto view = side.lock())
      view->setContentMode(photographed(side) ? UIViewContentMode::scaleAspectFit : UIViewContentMode::center);
  auto button = btn_continue.lock();
  if (!button) return;
  // A card with just its front taken gives true && (false || false), so the button stays off; a
  // passport with its front taken gives true && (true || ...), so it goes on.
  const bool ready = photographed(img_frontend) && (isPassport || photographed(img_backend));
  // This runs on layout passes too, so an unchanged state leaves early instead of restyling the
  // button each time.
  if (button->isEnabled() == ready) return;
  button->setEnabled(ready);
  button->setupView();
}

void SendCaptureImage::resetPhotos() {
  for (const auto& weak : {img_frontend, img_backend})
    if (auto image = weak.lock()) {
      image->setImage(editionImage("camera-plus"));
      image->setNeedsDisplay();
    }
  view()->setNeedsLayout();
}

void SendCaptureImage::tapFrontEndWithSender(UITapGestureRecognizer&) { openSide(true); }

void SendCaptureImage::tapBackEndWithSender(UITapGestureRecognizer&) { openSide(false); }

void SendCaptureImage::openSide(bool front) {
  // Must be set before the camera opens: didCapture is given an image without its side and files
  // it by this flag.
  isFrontend = front;
  const auto& side = front ? img_frontend : img_backend;
  // An empty box opens the camera; a filled one opens the review of the photo it holds.
  if (!photographed(side)) {
    auto camera = UIViewController::make<OCRController>();
    camera->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    camera->delegate = std::static_pointer_cast<SendCaptureImage>(shared_from_this());
    camera->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    camera->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    present(camera, /*animated=*/true);
    return;
  }
  auto review = UIViewController::make<ConfirmCaptureImage>();
  review->isEditingImage = true;
  // photographed has just returned true, so the view and its image are both present here.
  review->image = side.lock()->image();
  review->isFrontend = front;
  review->isDocumentScan = false;
  review->isPassport = isPassport;
  presentOverFullScreen(*this, review);
}

// The photo goes to the side chosen by the last tap. The button is updated directly, without
// waiting for the next layout.
void SendCaptureImage::didCapture(std::shared_ptr<UIImage> image) {
  if (auto view = (isFrontend ? img_frontend : img_backend).lock()) view->setImage(std::move(image));
  updateContinueButton();
}

// A failed capture changes neither the photos nor the button, so the same box can be tapped again.
// The flush brings the line out at once even when the output is buffered.
void SendCaptureImage::didFail(VERIKOError error) {
  std::printf("error:%s\n", errorDescription(error).c_str());
  std::fflush(stdout);
}

void SendCaptureImage::tapContinueWithSender(UIButton&) {
  showSpinner(*this);
  onMain(weakSelf(this), [](SendCaptureImage& self) {
    auto front = self.img_frontend.lock();
    auto frontImage = front ? front->image() : nullptr;
    // This outcome just takes the spinner away again; there is no alert.
    if (!frontImage) return self.finish(DocumentCheckResult::noPhotograph);
    auto registration = RegistrationHelper::shared();
    auto answer = onMain(weakSelf(&self), &SendCaptureImage::handleResultOCR);
    const std::string frontText = encodedPhoto(*frontImage);
    // A passport has no back, so the second text is "" and the type is fixed. A card takes its
    // type from the registration instead.
    if (self.isPassport) return VerikoICAO::getOCRInfo(frontText, "", OCRType::PASSPORT, answer);
    auto type = registration->ocrDocumentType();
    // The document choice always names the card's kind; without one nothing could be read.
    if (!type) return self.finish(DocumentCheckResult::invalidDocumentType);
    auto back = self.img_backend.lock();
    auto backImage = back ? back->image() : nullptr;
    VerikoICAO::getOCRInfo(frontText, backImage ? encodedPhoto(*backImage) : std::string(), *type, answer);
  })();
}

// A failed reading and a reading without a document number both end as an invalid document type,
// which shows the alert and clears the photos. Otherwise the number goes to the service, and
// handleExistence takes the reply.
void SendCaptureImage::handleResultOCR(const VERIKOResult<OcrInfo>& result) {
  if (!result.isSuccess()) {
    log("handleResultOCR " + errorDescription(result.error()), LogLevel::error);
    hideSpinner(*this);
    return finish(DocumentCheckResult::invalidDocumentType);
  }
  auto registration = RegistrationHelper::shared();
  // Kept for the later steps: the face check of this road takes the document's portrait from this
  // record.
  registration->setOcrInfo(result.value());
  const std::string number = result.value().document_data.document_number;
  // The lookup is made by document number, so without one there is nothing to ask the service.
  if (number.empty()) return finish(DocumentCheckResult::invalidDocumentType);
  registration->checkExist(
      std::nullopt, number,
      Completion<JSON>("SendCaptureImage checkExist", onMain(weakSelf(this), &SendCaptureImage::handleExistence)));
}

void SendCaptureImage::handleExistence(const JSON& reply) {
  if (integerField(reply, "error") != 0) return;  // the check failed: the photos stay
  const auto exist = boolField(reply, "exist");
  // Only a false "exist" lets the registration go on; anything else read from the reply is treated
  // as a document that has an owner.
  finish(exist == false ? DocumentCheckResult::valid : DocumentCheckResult::ownerExists);
}

// Ends a check with the spinner gone, whatever the outcome. A valid document stores its photos
// before the portrait screen opens, so that they are in the registration by then; the two refusals
// share an alert and differ in its text.
void SendCaptureImage::finish(DocumentCheckResult outcome) {
  hideSpinner(*this);
  switch (outcome) {
    case DocumentCheckResult::valid: {
      auto registration = RegistrationHelper::shared();
      if (photographed(img_frontend)) registration->setFrontImage(img_frontend.lock()->image());
      // For a passport the back box is hidden and still holds the placeholder, so no back image is
      // set.
      if (photographed(img_backend)) registration->setBackImage(img_backend.lock()->image());
      animateTransitionFromRight(*this);
      presentOverFullScreen(*this, UIViewController::make<VisionController>());
      return;
    }
    case DocumentCheckResult::noPhotograph: return;
    case DocumentCheckResult::invalidDocumentType:
    case DocumentCheckResult::ownerExists: {
      const char* key = outcome == DocumentCheckResult::ownerExists ? "text.sendcapture.checkexist.notifi"
                                                                    : "text.register.info.error.invalid.document.type";
      // The photos are cleared when the alert is answered, not when it appears, and both sides go
      // even if just one was at fault.
      showMessageAlert(*this, "", localizedText(key), [weak = weakSelf(this)](UIAlertAction&) {
        onMain(weak, [](SendCaptureImage& self) { self.resetPhotos(); })();
      });
      return;
    }
  }
}

// Photos that finish has not yet handed over exist in the image views alone, so leaving here drops
// them.
void SendCaptureImage::tapBack(UIBarButtonItem&) { dismiss(/*animated=*/false); }
