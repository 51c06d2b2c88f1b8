/*
 * Styles certificate and confirmation rows through outlets that may be gone, so each is locked and
 * tested before use. Confirm1TableViewCell restyles at each layout pass and measures its texts
 * with the same style, which keeps wrappedHeight in step with what is shown. The status and
 * portrait cells are set up once on waking. The two image controls reapply image and tint at each
 * pass, and the button adds its image view only at the first.
 */
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UITextView.h"

#include <algorithm>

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

std::optional<CGFloat> Confirm1TableViewCell::wrappedHeight(const std::string& header, const std::string& info,
                                                            CGFloat width) {
  // The texts' column as the interface file lays it out: 10 points in, the 30-point marker after.
  const CGFloat column = std::max<CGFloat>(1, width - 10 - 30);
  // A throwaway text view does the measuring, so its own insets count too. The column is at least
  // 1 point: a width of 320 gives 280, while 30 gives 1 rather than a negative frame.
  auto measured = [column](const std::string& text, AppFontKind kind) {
    auto view = UIView::make<UITextView>(CGRect{0, 0, column, 30});
    styleText(*view, kind);
    view->setText(text);
    return view->contentSize().height;
  };
  // The height of a single letter stands for one line, insets included.
  const CGFloat oneLine = measured("X", AppFontKind::regular);
  const CGFloat top = measured(header, AppFontKind::medium), bottom = measured(info, AppFontKind::regular);
  // With texts 50 and 30 high and one line at 30, the row comes to 5 + 50 + 30 + 5 + 1 = 91.
  if (top <= oneLine && bottom <= oneLine) return std::nullopt;
  // 5 above, the two texts (30 at least each), 5 below and the 1-point separator.
  return 5 + std::max<CGFloat>(30, top) + std::max<CGFloat>(30, bottom) + 5 + 1;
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
  // The image view must be inside the button before constraints between the two are activated.
  addSubview(fullSizeImage);
  NSLayoutConstraint::activate(edgesEqual(*fullSizeImage, *this));
}

void open_cert_detail::layoutSubviews() {
  setImage(certificateImage());
  setTintColor(enableTextColor());
  UIImageView::layoutSubviews();
}
