/*
 * Colours the icon on loading, fixes its size by device kind on the first layout pass, and rounds
 * it on each pass.
 */
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/uikit/UIDevice.h"

void image_result::awakeFromNib() {
  UIImageView::awakeFromNib();
  setBackgroundColor(enableTextColor());
  setTintColor(mainBackgroundColor());
}

void image_result::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // Without the flag, each pass would activate another pair of size constraints.
  if (!sized_) {
    sized_ = true;
    std::optional<CGFloat> side;
    switch (UIDevice::current().userInterfaceIdiom()) {
      case UIUserInterfaceIdiom::phone: side = 40; break;
      case UIUserInterfaceIdiom::pad: side = 50; break;
      default: break;
    }
    // Other device kinds get no size constraints here.
    if (side)
      NSLayoutConstraint::activate(
          {widthAnchor().constraintEqualToConstant(*side), heightAnchor().constraintEqualToConstant(*side)});
  }
  // Follows the current height: 40 gives a radius of 20.
  layer()->setCornerRadius(bounds().size.height / 2);
}
