/*
 * Applies the issue row's colour and font after the base class has laid it out, skipping whichever
 * of the two views is gone.
 */
#include "KORVANE_PELLIX/account/ErrorSupportCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

void ErrorSupportCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto image = imageErr.lock()) image->setTintColor(enableTextColor());
  if (auto label = labelErr.lock()) {
    label->setTextColor(enableTextColor());
    label->setFont(appFont(AppFontKind::regular, 12));
  }
}
