/*
 * Styles a language row once its interface file has loaded and keeps its check mark equal to one
 * flag. Both the host's setter and the reuse step change the flag first and then redraw the mark
 * from it.
 */
#include "KORVANE_PELLIX/ui/styled/NewLangCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"

void NewLangCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto name = label.lock()) {
    name->setTextColor(enableTextColor());
    name->setFont(appFont(AppFontKind::medium, 14));
  }
  if (auto check = imgCheck.lock()) check->setTintColor(enableTextColor());
  if (auto flag = imgFlag.lock()) flag->setTintColor(enableTextColor());
}

void NewLangCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Without this a recycled row would carry the check of the language it showed before.
  setIsChecked(false);
  if (auto check = imgCheck.lock()) check->setImage(nullptr);
}

void NewLangCell::setIsChecked(bool checked) {
  isChecked_ = checked;
  updateCheckImage();
}

void NewLangCell::updateCheckImage() {
  if (auto check = imgCheck.lock()) check->setImage(isChecked_ ? editionImage("checked-enable") : nullptr);
}
