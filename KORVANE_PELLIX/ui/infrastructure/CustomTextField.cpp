#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "platform/foundation/String.h"
#include "platform/uikit/UIPasteboard.h"

#include <algorithm>
#include <limits>

void CustomTextField::layoutSubviews() {
  UITextField::layoutSubviews();
  const UIColor& color = isOTP && !isEnabled() ? disableTextColor() : enableTextColor();
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(5);
  layer()->setBorderColor(color.cgColor());
  setTextColor(color);
  if (auto shown = placeholder())
    setAttributedPlaceholder(
        NSAttributedString(*shown, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                    {NSAttributedStringKeys::foregroundColor, color}}));
  setBackgroundColor(mainBackgroundColor());
  setTextAlignment(NSTextAlignment::center);
  setFont(appFont(AppFontKind::regular, 14));
  setAdjustsFontSizeToFitWidth(true);
  setTintColor(enableTextColor());
  setReturnKeyType(UIReturnKeyType::done);
  setClipsToBounds(true);
  setTextContentType(UITextContentTypeOneTimeCode);
  if (!isOTP) return;
  setKeyboardType(UIKeyboardType::numberPad);
  setAutocorrectionType(UITextAutocorrectionType::no);
  // Mended: a format without a separator ("hasSeparator" false) still says how long the code
  // is; nine characters only while no length is known, else the code could never be complete.
  setMaxLength(*this,
               isEmptyFormat && leng <= 0 ? 9 : int(std::clamp<int64_t>(leng, 0, std::numeric_limits<int>::max())));
}

void CustomTextField::deleteBackward() {
  auto keep = selfView();
  UITextField::deleteBackward();
  if (!isOTP || separator.empty()) return;
  const std::string& grouping = isEmptyFormat ? std::string("-") : separator;
  setText(replacingOccurrences(text(), grouping, "", StringCompareOptions::literal));
  formatOTPText(*this, grouping, /*isDeleting=*/true, handlerButton.get(), std::nullopt);
}

void CustomTextField::paste() {
  auto keep = selfView();
  UITextField::paste();
  if (!isOTP || separator.empty()) return;
  auto pasted = UIPasteboard::general().string();
  if (!pasted || int64_t(countCharacters(*pasted)) > leng) return;
  const std::string& grouping = isEmptyFormat ? std::string("-") : separator;
  const std::string code = replacingOccurrences(*pasted, grouping, "", StringCompareOptions::literal);
  // Putting the code in is an edit like any other: a screen that refuses it (a code holding a
  // letter) keeps what it had.
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, NSRange{0, utf16Count(text())}, code))
    return;
  setText(code);
  formatOTPText(*this, grouping, /*isDeleting=*/false, handlerButton.get(), std::nullopt);
}

void CustomTextField::applyFormat(const OTPInfo& info) {
  leftLeng = info.leftLeng;
  rightLeng = info.rightLeng;
  leng = info.leng;
  isEmptyFormat = info.isEmptyFormat;
  separator = info.separator;
  setNeedsLayout();
}
