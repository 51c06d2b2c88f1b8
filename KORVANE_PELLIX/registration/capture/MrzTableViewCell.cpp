/*
 * Gives the machine-readable line its colour and a 20-point font as the cell wakes, keeping the
 * interface file's font when "OcrB" cannot be found.
 */
#include "KORVANE_PELLIX/registration/capture/MrzTableViewCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/uikit/UILabel.h"

void MrzTableViewCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  auto label = mrzLine1.lock();
  if (!label) return;
  label->setTextColor(enableTextColor());
  if (auto font = UIFont::named("OcrB", 20)) label->setFont(*font);
}
