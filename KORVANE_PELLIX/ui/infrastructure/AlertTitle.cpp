/*
 * A title label that writes its own font, alignment and colours after the base layout, so values
 * set elsewhere last only until the next pass.
 */
#include "KORVANE_PELLIX/ui/infrastructure/AlertTitle.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"

void AlertTitle::layoutSubviews() {
  UILabel::layoutSubviews();
  setFont(appFont(AppFontKind::medium, 17));
  setTextAlignment(NSTextAlignment::center);
  setBackgroundColor(UIColor::clear());
  setTextColor(enableTextColor());
}
