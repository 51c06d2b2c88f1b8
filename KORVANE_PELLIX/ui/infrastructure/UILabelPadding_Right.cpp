/*
 * Styles the right-aligned value label by handing PaddedLabel a constant record of insets and look
 * functions, so the class needs no code beyond its constructor.
 */
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"

namespace {

void valueLook(PaddedLabel& l) {
  l.setFont(appFont(AppFontKind::regular, 13));
  l.setBackgroundColor(UIColor::clear());
  // Zero means no line limit, so with word wrapping a long value continues on further lines.
  l.setNumberOfLines(0);
  l.sizeToFit();
  l.setTextAlignment(NSTextAlignment::right);
  l.setTextColor(enableTextColor());
  l.setTranslatesAutoresizingMaskIntoConstraints(false);
  l.setLineBreakMode(NSLineBreakMode::byWordWrapping);
  removeTextShadow(l);
}

void wrapping(PaddedLabel& l) {
  l.setNumberOfLines(0);
  l.setLineBreakMode(NSLineBreakMode::byWordWrapping);
}

const PaddedLabelStyle kValue{{8, 10, 8, 10}, valueLook, valueLook, wrapping};

}  // namespace

UILabelPadding_Right::UILabelPadding_Right(UIFactoryKey key) : PaddedLabel(key, kValue) {}
