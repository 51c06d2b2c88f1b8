/*
 * Styles a phone-number field and pins a country-code button to its leading edge, all from the
 * layout pass. A changed `countryCode` or placeholder therefore reaches the screen only when the
 * field is next laid out. The delegate method accepts or refuses each edit as a whole and never
 * rewrites the text.
 */
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/NSStringDrawing.h"

void PhoneTextField::layoutSubviews() {
  const UIColor& color = enableTextColor();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  layer()->setCornerRadius(5);
  setClipsToBounds(true);
  layer()->setBorderWidth(1);
  layer()->setBorderColor(color.cgColor());
  setTextColor(color);
  const UIFont regular = appFont(AppFontKind::regular, 14);
  if (auto shown = placeholder())
    setAttributedPlaceholder(NSAttributedString(
        *shown, {{NSAttributedStringKeys::font, regular}, {NSAttributedStringKeys::foregroundColor, color}}));
  setBackgroundColor(mainBackgroundColor());
  setAdjustsFontSizeToFitWidth(true);
  setTextAlignment(NSTextAlignment::center);
  setTintColor(color);
  setReturnKeyType(UIReturnKeyType::done);
  setFont(regular);

  // UIKit may lay the field out many times. Without this guard each pass would activate another
  // set of constraints.
  if (!built_) {
    built_ = true;
    addSubview(btn_countryCode);
    btn_countryCode->setTranslatesAutoresizingMaskIntoConstraints(false);
    clearImage_ = UIImage::fromCGImage(CGImage::filled(1, 1, 0, 0, 0, 0));
    // The width is measured once, for a plus sign and four digits plus 16 points, so a longer code
    // does not widen the button.
    const CGFloat codeWidth =
        sizeWithAttributes("+0000", {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}}).width + 16;
    NSLayoutConstraint::activate({
        btn_countryCode->topAnchor().constraintEqualTo(topAnchor()),
        btn_countryCode->bottomAnchor().constraintEqualTo(bottomAnchor()),
        btn_countryCode->leadingAnchor().constraintEqualTo(leadingAnchor()),
        btn_countryCode->widthAnchor().constraintEqualToConstant(codeWidth),
    });
    btn_countryCode->addSubview(line);
    line->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        line->topAnchor().constraintEqualTo(btn_countryCode->topAnchor()),
        line->bottomAnchor().constraintEqualTo(btn_countryCode->bottomAnchor()),
        line->widthAnchor().constraintEqualToConstant(1),
        line->trailingAnchor().constraintEqualTo(btn_countryCode->trailingAnchor(), 1),
    });
  }
  btn_countryCode->titleLabel()->setTextAlignment(NSTextAlignment::center);
  btn_countryCode->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::center);
  btn_countryCode->setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  btn_countryCode->setTitleColor(color, UIControlStateNormal);
  btn_countryCode->setAttributedTitle(
      NSAttributedString(countryCode,
                         {{NSAttributedStringKeys::font, regular}, {NSAttributedStringKeys::foregroundColor, color}}),
      UIControlStateNormal);
  btn_countryCode->setClipsToBounds(true);
  btn_countryCode->setBackgroundImage(clearImage_, UIControlStateNormal);

  // The base class lays out last, so it works with the font, alignment and constraints set above.
  UITextField::layoutSubviews();
}

bool PhoneTextField::textFieldShouldChangeCharacters(UITextField& /*field*/, NSRange /*range*/,
                                                     const std::string& replacement) {
  // One other character refuses the whole replacement: pasting "12 34" changes nothing, it is not
  // reduced to "1234". The length is not limited here.
  return replacement.find_first_not_of("0123456789") == std::string::npos;
}
