/*
 * Builds the guide shown before the document is photographed. The interface file supplies the
 * views; viewDidLoad then dresses four copies of one sample picture, spoils three of them with a
 * blur, a turn and a glare, and fills in texts, colours and the bar. Outlets are weak and each is
 * locked before use, so a layout without one of them loses only that part. Continue presents the
 * photographs screen above the guide, and back dismisses the guide.
 */
#include "KORVANE_PELLIX/registration/capture/CaptureGuideController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/SendCaptureImage.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIVisualEffectView.h"

#include <numbers>

namespace {

/// The platform's system orange in its light appearance.
const UIColor kSystemOrange{1, 149 / 255.0, 0, 1};

}  // namespace

void CaptureGuideController::loadView() { loadInterfaceFile(*this, "CaptureGuideController"); }

// Puts a round mark over the sample's lower trailing corner. The constraints tie it to the sample,
// so it follows the sample through later layout passes.
void CaptureGuideController::addBadge(UIImageView& sample, const char* imageName) {
  auto badge = UIView::make<UIImageView>();
  badge->setImage(UIImage::named(imageName));
  badge->setBackgroundColor(UIColor::white());
  // Half of the 40 point side, which makes the white background a circle.
  badge->layer()->setCornerRadius(20);
  badge->setContentMode(UIViewContentMode::scaleAspectFit);
  badge->setTranslatesAutoresizingMaskIntoConstraints(false);
  // On the screen's view, so the sample's frame does not clip it.
  view()->addSubview(badge);
  // The badge must already be in the view tree, since constraints need a common ancestor when they
  // are activated. With the sample's trailing edge at x 200 and its bottom at y 300, the badge is
  // centred on (200, 290) and covers x 180 to 220 and y 270 to 310.
  NSLayoutConstraint::activate({badge->widthAnchor().constraintEqualToConstant(40),
                                badge->heightAnchor().constraintEqualToConstant(40),
                                badge->centerXAnchor().constraintEqualTo(sample.trailingAnchor()),
                                badge->centerYAnchor().constraintEqualTo(sample.bottomAnchor(), -10)});
}

void CaptureGuideController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::pair<std::weak_ptr<UIImageView>, const char*> samples[] = {{img_success, "scan-success"},
                                                                        {img_blur, "scan-failure"},
                                                                        {img_lostangle, "scan-failure"},
                                                                        {img_glare, "scan-failure"}};
  // All four start from the same "doccard" picture; the faults are drawn on top further down, so
  // no separate faulty pictures are needed.
  for (const auto& [weak, badge] : samples)
    if (auto sample = weak.lock()) {
      sample->setBackgroundColor(UIColor::clear());
      sample->setContentMode(UIViewContentMode::scaleToFill);
      sample->setImage(UIImage::named("doccard"));
      sample->setClipsToBounds(true);
      addBadge(*sample, badge);
    }
  const std::pair<std::weak_ptr<UIView>, UIColor> frames[] = {{view_success, UIColor::green()},
                                                              {view_blur, UIColor::red()},
                                                              {view_lostangle, UIColor::red()},
                                                              {view_glare, UIColor::red()}};
  for (const auto& [weak, color] : frames)
    if (auto frame = weak.lock()) {
      frame->layer()->setBorderWidth(1);
      frame->layer()->setBorderColor(color.cgColor());
      frame->setClipsToBounds(true);
    }
  if (auto sample = img_blur.lock()) {
    // A subview of the sample, so the sample's clipping keeps the blur inside the picture. At half
    // opacity the document stays recognisable.
    auto blur = UIVisualEffectView::makeWithEffect(UIBlurEffect{UIBlurEffectStyle::light});
    blur->setFrame(sample->bounds());
    blur->setAlpha(0.5);
    // The bounds read in viewDidLoad are not yet the final ones; the mask lets the blur grow with
    // the sample.
    blur->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    sample->addSubview(blur);
  }
  // A turn of 30 degrees. Auto Layout works on the untransformed frame and the badge is not a
  // subview of the sample, so the badge neither turns nor moves.
  if (auto sample = img_lostangle.lock()) sample->setTransform(sample->transform().rotated(std::numbers::pi / 6));
  if (auto sample = img_glare.lock()) {
    // Added to the screen's view after the badges, so it lies above the sample, in a 30 point
    // square at its centre.
    auto glare = UIView::make<GradientBlurView>();
    glare->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(glare);
    NSLayoutConstraint::activate({glare->widthAnchor().constraintEqualToConstant(30),
                                  glare->heightAnchor().constraintEqualToConstant(30),
                                  glare->centerXAnchor().constraintEqualTo(sample->centerXAnchor()),
                                  glare->centerYAnchor().constraintEqualTo(sample->centerYAnchor())});
  }
  if (auto label = lbl_guide.lock()) {
    label->fontStyle = appFont(AppFontKind::medium, 16);
    label->setSetTextColor(enableTextColor());
    label->setText(localizedText("text.register.rssp.captureguide.main"));
  }
  if (auto label = lbl_titleGuide.lock()) {
    label->setFont(appFont(AppFontKind::medium, 14));
    label->setTextColor(enableTextColor());
    label->setText(localizedText("text.register.rssp.captureguide.titleguild"));
  }
  const std::pair<std::weak_ptr<UILabelPadding_Center>, const char*> captions[] = {
      {lbl_blur, "text.register.rssp.captureguide.noblur"},
      {lbl_lostangle, "text.register.rssp.captureguide.nolostangle"},
      {lbl_glare, "text.register.rssp.captureguide.noglare"}};
  for (const auto& [weak, key] : captions)
    if (auto label = weak.lock()) {
      label->fontStyle = appFont(AppFontKind::regular, 11);
      label->setText(localizedText(key));
    }
  if (auto box = view_warning.lock()) {
    // The box takes the orange at 6 percent as a faint wash, while its text uses the full colour
    // and stays readable on it.
    box->setBackgroundColor(kSystemOrange.withAlphaComponent(0.06));
    box->layer()->setCornerRadius(10);
  }
  if (auto label = lbl_waring.lock()) {
    label->setFont(appFont(AppFontKind::regular, 11));
    label->setTextColor(kSystemOrange);
    label->setText(localizedText("text.register.rssp.captureguide.warning"));
  }
  if (auto icon = img_waring.lock()) icon->setImage(UIImage::named("guide-warning"));
  const std::string title = RegistrationHelper::shared()->navigationTitle();
  if (auto bar = navBar.lock()) styleRegistrationBar(*bar, title);
  // styleRegistrationBar writes the title only to the bar's top item; setting it here as well
  // covers the outlet's item even if the bar is absent or shows another item.
  if (auto item = navItem.lock()) item->setTitle(title);
  if (auto button = continueButton.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    button->setEnabled(true);
    button->setupView();
  }
  if (auto item = navItem.lock()) addCancelToRootButton(item);
}

void CaptureGuideController::continueTap(UIButton&) {
  // The guide stays underneath as the presenter, so dismissing the photographs screen brings it
  // back.
  presentOverFullScreen(*this, UIViewController::make<SendCaptureImage>());
}

void CaptureGuideController::backTap(UIBarButtonItem&) { dismiss(/*animated=*/false); }
