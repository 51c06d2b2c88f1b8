/*
 * Holds one image view as its only drawn content and recopies the thumb's corner radius and
 * clipping at layout passes.
 */
#include "KORVANE_PELLIX/ui/infrastructure/CustomThumbView.h"

void CustomThumbView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  addSubview(thumbImageView);
}

void CustomThumbView::layoutSubviews() {
  UIView::layoutSubviews();
  thumbImageView->setFrame({0, 0, 25, 25});
  thumbImageView->layer()->setCornerRadius(layer()->cornerRadius());
  thumbImageView->setClipsToBounds(clipsToBounds());
}
