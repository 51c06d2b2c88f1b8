/*
 * Turns a label into a card with 10-point corners, clipping its content to them.
 */
#include "KORVANE_PELLIX/ui/infrastructure/AlertView.h"

#include "KORVANE_PELLIX/core/AppColors.h"

void AlertView::layoutSubviews() {
  UILabel::layoutSubviews();
  setBackgroundColor(mainBackgroundColor());
  layer()->setCornerRadius(10);
  setClipsToBounds(true);
}
