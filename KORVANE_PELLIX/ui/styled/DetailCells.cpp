/*
 * Styles table cells whose views come from interface files. One-time setup sits in `awakeFromNib`,
 * while colours and fonts are mostly applied again in `layoutSubviews`, so a layout pass brings
 * them up to date. Each outlet is locked before use, and a missing one skips only its own styling.
 * `LabelDualCell2::rowHeight` works without a cell and must stay in step with the fonts that
 * `styleColumn` sets.
 */
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"

#include <algorithm>

namespace {

// Both columns of `LabelDualCell2` share this look and differ only in font weight. The font goes
// in before `sizeToFit`, which measures with it.
void styleColumn(UITextView& column, AppFontKind kind) {
  column.setTextColor(enableTextColor());
  column.setContentCompressionResistancePriority(UILayoutPriorityRequired, NSLayoutConstraintAxis::horizontal);
  column.setFont(appFont(kind, 14));
  column.layer()->setMasksToBounds(true);
  column.setBackgroundColor(mainBackgroundColor());
  column.sizeToFit();
}

void colourSeparator(const std::weak_ptr<UIView>& separator) {
  if (auto line = separator.lock()) line->setBackgroundColor(enableTextColor());
}

}  // namespace

void SubjectDNCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto right = img_right.lock()) right->setImage(certificateBlueImage());
}

void SubjectDNCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto left = img_left.lock()) {
    left->setImage(certificateBlueImage());
    left->setTintColor(enableTextColor());
  }
  // Only the tint is renewed here: setting the image as well would undo the icon that
  // `updateCertificateIcon` chose.
  if (auto right = img_right.lock()) right->setTintColor(enableTextColor());
}

void SubjectDNCell::setEsignCert(bool esign) {
  isEsignCert_ = esign;
  updateCertificateIcon();
}

void SubjectDNCell::updateCertificateIcon() {
  if (auto right = img_right.lock()) right->setImage(isEsignCert_ ? certRsspBlueImage() : certificateSimImage());
}

void ButtonCertInfo::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto chevron = forwardImage.lock()) chevron->setImage(editionImage("right-chevron-enable"));
}

void ButtonCertInfo::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  // The text and the chevron share one colour, picked anew at each pass, so a change of
  // `isUserInteractionEnabled` shows after the next layout.
  const UIColor& color = isUserInteractionEnabled() ? enableTextColor() : disableTextColor();
  if (auto text = label.lock()) {
    text->setFont(appFont(AppFontKind::medium, 14));
    text->setTextColor(color);
  }
  if (auto chevron = forwardImage.lock()) chevron->setTintColor(color);
}

void LabelDualCell2::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  colourSeparator(separator);
}

void LabelDualCell2::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  colourSeparator(separator);
}

void LabelDualCell2::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto left = leftLabel.lock()) styleColumn(*left, AppFontKind::medium);
  if (auto right = rightLabel.lock()) styleColumn(*right, AppFontKind::regular);
  if (auto chevron = forward.lock()) chevron->setImage(editionImage("right-chevron-enable"));
}

CGFloat LabelDualCell2::rowHeight(const std::string& title, const std::string& value, CGFloat width) {
  // Measures a text with a throwaway label that wraps freely within the column; the 16 is the 8
  // points above plus the 8 below.
  auto measured = [](const std::string& shown, AppFontKind kind, CGFloat column) {
    auto label = UIView::make<UILabel>();
    label->setFont(appFont(kind, 14));
    label->setNumberOfLines(0);
    label->setText(shown);
    return label->sizeThatFits({column, CGFloatGreatestFiniteMagnitude}).height + 16;
  };
  // For a row 360 wide the title gets 144 and the value 360 - 10 - 144 - 5 - 30 = 171.
  const CGFloat titleWidth = width * 0.4;
  const CGFloat valueWidth = width - 10 - titleWidth - 5 - 30;
  // The taller column decides, with a floor of 34, and 11 is added in either case: texts 17 and 50
  // high measure 33 and 66, giving 66 + 11 = 77, while two texts 17 high give 34 + 11 = 45.
  return std::max({CGFloat(34), measured(title, AppFontKind::medium, titleWidth),
                   measured(value, AppFontKind::regular, valueWidth)}) +
         11;
}

void LabelInfoCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  colourSeparator(separator);
}

void SingleLabelCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto text = label.lock()) {
    text->setTextColor(enableTextColor());
    text->setFont(appFont(AppFontKind::medium, 14));
    text->setTextAlignment(NSTextAlignment::left);
  }
}

void LoadingCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  setBackgroundColor(UIColor::clear());
  if (auto indicator = activityIndicator.lock()) indicator->setColor(UIColor::white());
}
