/*
 * Gives the certificate row its gradient backing layer and restyles its icons and subject label on
 * each layout pass, which overrides a font or text colour set on the label earlier.
 */
#include "KORVANE_PELLIX/pkisim/ListCertCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

std::shared_ptr<CALayer> ListCertCell::makeBackingLayer() const { return CAGradientLayer::make(); }

void ListCertCell::layoutSubviews() {
  layer()->setMasksToBounds(true);
  UITableViewCell::layoutSubviews();
  if (auto arrow = forward.lock()) {
    // Template rendering makes the arrow take the tint set below; drawn as an original image it
    // would keep its own colours.
    if (auto image = arrow->image()) arrow->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
    arrow->setTintColor(enableTextColor());
  }
  if (auto icon = image_cert.lock(); icon && certificateBlueImage()) icon->setImage(certificateBlueImage());
  if (auto icon = leftImage.lock()) {
    if (certificateSimImage()) icon->setImage(certificateSimImage());
    icon->setTintColor(enableTextColor());
  }
  if (auto label = lbl_subjectDN.lock()) {
    label->setTextColor(enableTextColor());
    label->setFont(appFont(AppFontKind::medium, 14));
  }
}
