/*
 * Styles a drop-down row once, when its interface file has loaded, so that a reused cell needs
 * only new text; without the label nothing is styled.
 */
#include "KORVANE_PELLIX/credentials/screens/CertProfileCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/NSLayoutConstraint.h"

void CertProfileCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  auto text = label.lock();
  if (!text) return;
  NSLayoutConstraint::activate({text->heightAnchor().constraintEqualToConstant(30)});
  text->setFont(appFont(AppFontKind::medium, 12));
  text->setTextColor(enableTextColor());
}
