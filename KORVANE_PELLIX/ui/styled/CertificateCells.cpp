#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UITextView.h"

namespace {

void styleText(UITextView& text, AppFontKind kind) {
  text.setTextColor(enableTextColor());
  text.setTextAlignment(NSTextAlignment::left);
  text.setFont(appFont(kind, 14));
  text.setBackgroundColor(UIColor::clear());
}

}  // namespace

void Confirm1TableViewCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto header = lblheader.lock()) styleText(*header, AppFontKind::medium);
  if (auto info = lblInfo.lock()) styleText(*info, AppFontKind::regular);
  if (auto line = separator.lock()) line->setBackgroundColor(enableTextColor());
  if (auto arrow = fowardImg.lock()) arrow->setImage(editionImage("right-chevron-enable"), UIControlStateNormal);
}

void Confirm1TableViewCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  if (auto line = separator.lock()) line->setBackgroundColor(enableTextColor());
  if (auto forward = forwardView.lock()) forward->setHidden(true);
}

void CertStatusCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  auto status = lbl_status.lock();
  if (!status) return;
  status->setTextColor(enableTextColor());
  status->setTextAlignment(NSTextAlignment::left);
  status->setFont(appFont(AppFontKind::medium, 12));
  status->setNumberOfLines(1);
  status->setBackgroundColor(UIColor::clear());
}

void PortrailCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto portrait = portrailImage.lock()) portrait->heightAnchor().constraintEqualToConstant(200)->setActive(true);
}

void btn_open_cert_info::layoutSubviews() {
  // Not the button's own layout: only the frames its constraints give its subviews.
  UIView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  fullSizeImage->setUserInteractionEnabled(true);
  fullSizeImage->setImage(certificateImage());
  fullSizeImage->setTintColor(enableTextColor());
  fullSizeImage->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (installed_) return;
  installed_ = true;
  addSubview(fullSizeImage);
  NSLayoutConstraint::activate(edgesEqual(*fullSizeImage, *this));
}

void open_cert_detail::layoutSubviews() {
  setImage(certificateImage());
  setTintColor(enableTextColor());
  UIImageView::layoutSubviews();
}
