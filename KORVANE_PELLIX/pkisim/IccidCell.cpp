/*
 * Fits the ICCID label to its measured text, when it has any, and reapplies the row's images on
 * each layout pass, so a reused cell follows its new text; the one state kept between passes is
 * the width constraint.
 */
#include "KORVANE_PELLIX/pkisim/IccidCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

void IccidCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto iccid = lbl_iccid.lock(); iccid && iccid->text() && !iccid->text()->empty()) {
    const CGFloat width =
        sizeWithAttributes(*iccid->text(), {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}}).width +
        16;
    // Made once and then only adjusted: a second equal-width constraint on the same label would
    // conflict with the first. Text measuring 120 points sets the constant to 136.
    if (!iccidWidth_) {
      iccidWidth_ =
          NSLayoutConstraint::make(std::static_pointer_cast<UIView>(iccid), NSLayoutAttribute::width,
                                   NSLayoutRelation::equal, nullptr, NSLayoutAttribute::notAnAttribute, 1, width);
      NSLayoutConstraint::activate({iccidWidth_});
    }
    iccidWidth_->setConstant(width);
  }
  if (auto right = rightImage.lock()) {
    if (auto image = right->image()) right->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysOriginal));
    right->setTintColor(enableTextColor());
  }
  if (auto icon = icon_sim.lock(); icon && certificateSimImage()) icon->setImage(certificateSimImage());
}
