/*
 * Gives the row's text view its colour and font on each layout pass, after the base has laid out.
 */
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"

void SingleLeftLabelCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  auto text = label.lock();
  if (!text) return;
  text->setTextColor(enableTextColor());
  text->setFont(appFont(AppFontKind::medium, 14));
}
