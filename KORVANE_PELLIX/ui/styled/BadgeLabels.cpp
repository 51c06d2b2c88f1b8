/*
 * Dresses count badges, the step texts of an introduction and a button's text. The two padded
 * badges hand a constant style to their base class, and the functions in it do the styling;
 * number_transaction_label adds one step of its own, the gradient. The step labels are styled once
 * on waking from the interface file, while the certificate label decides again at each draw
 * whether to paint its text itself.
 */
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/NSStringDrawing.h"

namespace {

void badgeInterfaceFile(PaddedLabel& l) {
  l.setBackgroundColor(enableTextColor());
  l.setClipsToBounds(true);
  l.setTextAlignment(NSTextAlignment::center);
  l.layer()->setShadowColor(UIColor::clear().cgColor());
}

void badgeLayout(PaddedLabel& l) {
  // An absent text ends the test before the dereference; a text of one space is not empty, so the
  // badge stays visible.
  l.setHidden(!l.text() || l.text()->empty());
  l.setFont(appFont(AppFontKind::medium, 14));
  l.layer()->setCornerRadius(5);
  l.setTextAlignment(NSTextAlignment::center);
  l.setClipsToBounds(true);
}

const PaddedLabelStyle kBadge{{3, 5, 3, 5}, nullptr, badgeInterfaceFile, badgeLayout};

void countSetup(PaddedLabel& l) {
  l.setTranslatesAutoresizingMaskIntoConstraints(false);
  l.setFont(appFont(AppFontKind::medium, 12));
  l.setBackgroundColor(UIColor::clear());
  l.setNumberOfLines(1);
  l.sizeToFit();
  l.setShadowOffset(CGSize{0, 0});
  l.setTextAlignment(NSTextAlignment::center);
  l.layer()->setShadowColor(UIColor::clear().cgColor());
}

void countLayout(PaddedLabel& l) {
  l.setTextAlignment(NSTextAlignment::center);
  l.layer()->setCornerRadius(5);
  l.setClipsToBounds(true);
  // On the pill of the enable colour, the digit takes the light of the look.
  l.setTextColor(mainBackgroundColor());
}

const PaddedLabelStyle kCount{{3, 3, 3, 3}, countSetup, nullptr, countLayout, true, /*gradientLayer=*/true};

void stepLook(UILabel& l, CGFloat size, NSTextAlignment alignment) {
  l.setTextColor(enableTextColor());
  l.setFont(appFont(AppFontKind::medium, size));
  l.setTextAlignment(alignment);
  // Zero lines means no limit, so with word wrapping a long step text runs on to further lines.
  l.setNumberOfLines(0);
  l.setLineBreakMode(NSLineBreakMode::byWordWrapping);
}

}  // namespace

NumberTransactionLabel::NumberTransactionLabel(UIFactoryKey key) : PaddedLabel(key, kBadge) {}

number_transaction_label::number_transaction_label(UIFactoryKey key) : PaddedLabel(key, kCount) {}

void number_transaction_label::layoutSubviews() {
  applyBrandBand(*this, countBadgeBandColors(), kBandStops30);
  PaddedLabel::layoutSubviews();
}

void LabelFirstBaseLine_Left::awakeFromNib() {
  UILabel::awakeFromNib();
  stepLook(*this, 23, NSTextAlignment::center);
}

void LabelFirstBaseLine_Right::awakeFromNib() {
  UILabel::awakeFromNib();
  stepLook(*this, 14, NSTextAlignment::left);
}

void LabelCertInfoInButton::drawText(const CGRect& rect) {
  if (!disabledTextColor || isEnabled() || !text()) return UILabel::drawText(rect);
  NSParagraphStyle paragraph;
  // Drawing directly takes the alignment from the attributes, not from the label, so it has to be
  // copied over.
  paragraph.alignment = textAlignment();
  ::draw(NSAttributedString(*text(), {{NSAttributedStringKeys::font, font()},
                                      {NSAttributedStringKeys::paragraphStyle, paragraph},
                                      {NSAttributedStringKeys::foregroundColor, *disabledTextColor}}),
         rect);
}
