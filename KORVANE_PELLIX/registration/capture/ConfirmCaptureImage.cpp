/*
 * Shows a photograph just taken and lets the user turn it, keep it or discard it. Turning replaces
 * the image with a newly drawn one and lays it out again; keeping or discarding dismisses the
 * screen and then updates the presenter, which is the VisionController for a selfie and the
 * SendCaptureImage screen for a document. The flags isSelfie, isFrontend and isPassport steer that
 * choice, so they have to be set before the user can tap. Layout runs again on every pass, and
 * fitPhoto leaves constraints that already fit alone.
 */
#include "KORVANE_PELLIX/registration/capture/ConfirmCaptureImage.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/registration/capture/SendCaptureImage.h"
#include "KORVANE_PELLIX/registration/capture/VisionController.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphics.h"

#include <cmath>

namespace {

// A quarter turn anticlockwise is three clockwise: both as the single-precision values they are.
constexpr float kLeftTurn = 4.712389f;
constexpr float kRightTurn = 1.5707963f;

}  // namespace

// Draws the picture into a new bitmap large enough for its turned outline and returns null when
// there is nothing to draw or no context; the source is not changed.
std::shared_ptr<UIImage> rotated(const UIImage& self, float radians) {
  if (!self.cgImage()) return nullptr;
  const CGSize size = self.size();
  const double angle = radians;
  // The size of the box around the turned picture. A 400 by 300 picture turned a quarter gives 300
  // by 400. The single-precision angle leaves a cosine of about 0.00000004 instead of 0; as
  // absolute values are added, the sum ends just above 300 and floor gives 300, not 299.
  const CGFloat width = std::floor(std::abs(size.width * std::cos(angle)) + std::abs(size.height * std::sin(angle)));
  const CGFloat height = std::floor(std::abs(size.width * std::sin(angle)) + std::abs(size.height * std::cos(angle)));
  if (width < 1 || height < 1) return nullptr;
  // Keeping the source's scale keeps its pixel density; a scale of 1 would lose detail on a
  // picture of scale 2 or 3.
  UIGraphicsBeginImageContextWithOptions({width, height}, /*opaque=*/false, self.scale());
  auto context = UIGraphicsGetCurrentContext();
  if (!context) {
    // Begin and end stay paired on the failure path too.
    UIGraphicsEndImageContext();
    return nullptr;
  }
  // The origin moves to the middle of the bitmap and the picture is drawn centred on it, so it
  // turns about its own centre and not about a corner.
  context->translateBy(width / 2, height / 2);
  context->rotate(angle);
  context->draw(self.cgImage(), CGRect{-size.width / 2, -size.height / 2, size.width, size.height});
  auto result = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return result;
}

namespace {

/// `view` already keeps the proportions `ratio` (the other side over the longer one) on its
/// longer side: laying it out again would only ask for another layout pass.
bool keepsRatio(const UIView& view, NSLayoutAttribute other, CGFloat ratio) {
  // Only the ratio constraint relates the view to itself, so it is found among the view's own
  // constraints. The exact comparison holds because the same sizes divided the same way give the
  // same value.
  for (const auto& constraint : view.constraints())
    if (constraint->firstItem().get() == &view && constraint->secondItem().get() == &view &&
        constraint->firstAttribute() == other && constraint->multiplier() == ratio)
      return true;
  return false;
}

}  // namespace

// In proportion to the container rather than its size at the time: the first pass comes before
// the container is laid out.
void fitPhoto(UIImageView& view, UIView& container, const std::shared_ptr<UIImage>& picture) {
  // Without a picture both sides count as 1, which gives a square and avoids dividing by zero.
  const CGFloat w = picture ? picture->size().width : 1;
  const CGFloat h = picture ? picture->size().height : 1;
  const bool tall = w < h;
  const auto longer = tall ? NSLayoutAttribute::height : NSLayoutAttribute::width;
  const auto other = tall ? NSLayoutAttribute::width : NSLayoutAttribute::height;
  const CGFloat ratio = tall ? w / h : h / w;
  if (view.image() != picture) view.setImage(picture);
  if (view.superview().get() != &container || !keepsRatio(view, other, ratio)) {
    removeAllConstraints(view);
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = std::static_pointer_cast<UIView>(view.shared_from_this());
    auto box = std::static_pointer_cast<UIView>(container.shared_from_this());
    // The longer side is 0.9 of the container's width, whichever side it is. In a container 360
    // wide, a 300 by 400 photo gets height 324 and width 0.75 * 324 = 243; after a quarter turn it
    // gets width 324 and height 243.
    NSLayoutConstraint::activate(
        {view.centerXAnchor().constraintEqualTo(container.centerXAnchor()),
         view.centerYAnchor().constraintEqualTo(container.centerYAnchor()),
         NSLayoutConstraint::make(self, longer, NSLayoutRelation::equal, box, NSLayoutAttribute::width, 0.9, 0),
         NSLayoutConstraint::make(self, other, NSLayoutRelation::equal, self, longer, ratio, 0)});
  }
  view.layer()->setBorderWidth(1);
  view.layer()->setBorderColor(enableTextColor().cgColor());
  view.layer()->setCornerRadius(15);
  view.setClipsToBounds(true);
}

void ConfirmCaptureImage::loadView() { loadInterfaceFile(*this, "ConfirmCaptureImage"); }

void ConfirmCaptureImage::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::pair<std::weak_ptr<UIButton>, const char*> buttons[] = {
      {clear, "result-failed"}, {rotateLeft, "rotate-left"}, {rotateRight, "rotate-right"}, {save, "save-enable"}};
  for (const auto& [weak, name] : buttons)
    if (auto button = weak.lock()) button->setBackgroundImage(editionImage(name), UIControlStateNormal);
  if (image) layoutImage(image);
}

void ConfirmCaptureImage::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  // Reached on every layout pass. Activating new constraints asks for another pass, so without the
  // ratio check in fitPhoto this could keep repeating.
  if (image) layoutImage(image);
}

void ConfirmCaptureImage::layoutImage(const std::shared_ptr<UIImage>& picture) {
  auto container = viewMain.lock();
  if (!imageView || !container) return;
  fitPhoto(*imageView, *container, picture);
}

void ConfirmCaptureImage::leftRotateWithSender(UIButton&) { rotate(kLeftTurn); }

void ConfirmCaptureImage::rightRotateWithSender(UIButton&) { rotate(kRightTurn); }

void ConfirmCaptureImage::rotate(float radians) {
  if (!image) return;
  auto turned = rotated(*image, radians);
  if (!turned) return;  // no context: the photo stays as it was
  // Each turn starts from the last result, so turns add up, and saving passes on the turned
  // picture.
  image = turned;
  if (imageView) imageView->setImage(image);
  layoutImage(image);
}

void ConfirmCaptureImage::saveWithSender(UIButton&) { savePhoto(); }

void ConfirmCaptureImage::clearWithSender(UIButton&) { clearPhoto(); }

void ConfirmCaptureImage::savePhoto() {
  if (!image) return;
  // Read before dismissing, because the link to the presenter is gone by the time the completion
  // runs.
  auto presenter = presentingViewController();
  // The photo and the flags are captured as copies and not through this screen, which may already
  // be destroyed when the completion runs.
  dismiss(/*animated=*/false, [presenter, photo = image, selfie = isSelfie, front = isPassport || isFrontend] {
    if (!selfie) {
      auto photos = std::dynamic_pointer_cast<SendCaptureImage>(presenter);
      if (!photos) return;
      if (auto slot = (front ? photos->img_frontend : photos->img_backend).lock()) slot->setImage(photo);
      photos->view()->setNeedsLayout();
      return;
    }
    // Left to a later turn of the main queue, so the dismissal's completion returns before the
    // portrait screen is updated.
    DispatchQueue::main().async([presenter, photo] {
      auto portrait = std::dynamic_pointer_cast<VisionController>(presenter);
      if (!portrait) return;
      if (auto shown = portrait->imageResult.lock()) shown->setImage(photo);
      portrait->showPortrait(photo);
    });
  });
}

void ConfirmCaptureImage::clearPhoto() {
  // Held weakly until the queued block runs: if the screen has gone by then, there is nothing to
  // dismiss. The flags are read only then and copied into the completion.
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(selfController())] {
    auto self = std::static_pointer_cast<ConfirmCaptureImage>(weak.lock());
    if (!self) return;
    auto presenter = self->presentingViewController();
    self->dismiss(/*animated=*/false,
                  [presenter, selfie = self->isSelfie, front = self->isFrontend, passport = self->isPassport] {
                    if (selfie) {
                      if (auto portrait = std::dynamic_pointer_cast<VisionController>(presenter)) {
                        // A discarded selfie leaves its view empty, while a discarded document
                        // photo is replaced by the "camera-plus" picture.
                        if (auto shown = portrait->imageResult.lock()) shown->setImage(nullptr);
                        portrait->view()->setNeedsLayout();
                      }
                      return;
                    }
                    auto photos = std::dynamic_pointer_cast<SendCaptureImage>(presenter);
                    if (!photos || (!front && passport)) return;
                    if (auto slot = (front ? photos->img_frontend : photos->img_backend).lock())
                      slot->setImage(editionImage("camera-plus"));
                    photos->view()->setNeedsLayout();
                  });
  });
}
