/*
 * Styles the labels and icons of three kinds of table row with the shared text colour and font.
 * Two of the rows do it once, when their interface file has loaded; the dialling-code row does it
 * at each layout pass. The check mark follows one flag, and both the setter and the reuse step go
 * through the same image update.
 */
#include "KORVANE_PELLIX/ui/styled/LanguageRows.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UILabel.h"

namespace {

void rowText(UILabel& label) {
  label.setTextColor(enableTextColor());
  label.setFont(appFont(AppFontKind::medium, 14));
}

}  // namespace

void NewLangCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto name = label.lock()) rowText(*name);
  if (auto check = imgCheck.lock()) check->setTintColor(enableTextColor());
  if (auto flag = imgFlag.lock()) flag->setTintColor(enableTextColor());
}

void NewLangCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Clearing through the setter keeps the flag and the picture in step.
  setChecked(false);
  if (auto check = imgCheck.lock()) check->setImage(nullptr);
}

void NewLangCell::setChecked(bool checked) {
  isChecked_ = checked;
  updateCheckImage();
}

void NewLangCell::updateCheckImage() {
  if (auto check = imgCheck.lock()) check->setImage(isChecked_ ? editionImage("checked-enable") : nullptr);
}

void LangCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto name = lang.lock()) rowText(*name);
}

void PhoneCodeCell::layoutSubviews() {
  if (auto left = left_label.lock()) rowText(*left);
  if (auto right = right_label.lock()) rowText(*right);
  UITableViewCell::layoutSubviews();
}
