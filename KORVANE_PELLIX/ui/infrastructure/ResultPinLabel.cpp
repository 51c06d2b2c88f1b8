/*
 * Reapplies the label's look on every layout pass, after the base's own layout, so other values
 * set for these properties are overwritten.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ResultPinLabel.h"

#include "KORVANE_PELLIX/core/TextStyles.h"

void ResultPinLabel::layoutSubviews() {
  UILabelPadding_Center::layoutSubviews();
  fontStyle = appFont(AppFontKind::regular, 10);
  setTextColor(UIColor::red());
  setLineBreakMode(NSLineBreakMode::byClipping);
  setNumberOfLines(0);
  setTextAlignment(NSTextAlignment::center);
  setClipsToBounds(true);
}
