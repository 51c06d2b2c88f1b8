#include "KORVANE_PELLIX/ui/styled/separator_full_witdh.h"

#include "KORVANE_PELLIX/core/AppColors.h"

void separator_full_witdh::layoutSubviews() {
  UIView::layoutSubviews();
  setTag(998);
  // Once: a new height every pass would pile up.
  if (!height_) {
    height_ = heightAnchor().constraintEqualToConstant(1);
    height_->setActive(true);
  }
  setBackgroundColor(enableTextColor());
}
