/*
 * Provides the order list's status row and a text field that rewrites itself while the user types.
 * Both initialisers of the field end in `setupAppearance`, which also registers
 * `textFieldDidChange` for editing changes. That handler reduces the text to digits, parses them,
 * stores the amount, shows it grouped and then calls the callback. The formatter is shared through
 * `processValue` and not kept by the field.
 */
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/WeakSelf.h"

#include <charconv>
#include <cmath>

void OrdersStatusCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  setSelectionStyle(UITableViewCellSelectionStyle::default_);
  layer()->setMasksToBounds(true);
}

namespace {

struct AmountFormatterTag {};

// Grouping and decimal separators are both a comma. This stays unambiguous only because no
// fraction digits are shown: 1234567 becomes "1,234,567".
const NumberFormatter& amountFormatter() {
  return processValue<AmountFormatterTag, NumberFormatter>([] {
    NumberFormatter f;
    f.setLocale(Locale("en_VN"));
    f.setNumberStyle(NumberFormatter::Style::currency);
    f.setCurrencySymbol("");
    f.setGroupingSeparator(",");
    f.setDecimalSeparator(",");
    f.setCurrencyGroupingSeparator(",");
    f.setCurrencyDecimalSeparator(",");
    f.setUsesGroupingSeparator(true);
    f.setMaximumFractionDigits(0);
    return f;
  });
}

}  // namespace

void CurrencyTextField::initWithFrame(CGRect frame) {
  UITextField::initWithFrame(frame);
  setupAppearance();
}

bool CurrencyTextField::initWithCoder(NSCoder& coder) {
  if (!UITextField::initWithCoder(coder)) return false;
  setupAppearance();
  return true;
}

void CurrencyTextField::setupAppearance() {
  setTextAlignment(NSTextAlignment::center);
  setTextColor(enableTextColor());
  setTintColor(enableTextColor());
  setFont(appFont(AppFontKind::regular, 14));
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(5);
  setKeyboardType(UIKeyboardType::numberPad);
  setContentScaleFactor(0.5);
  // The field stores this action itself, so a strong capture would keep the field alive through
  // its own action.
  std::weak_ptr<CurrencyTextField> weak = weakSelf(this);
  addTarget(
      weak, "textFieldDidChange",
      [weak](UIControl&) {
        if (auto self = weak.lock()) self->textFieldDidChange();
      },
      UIControlEventEditingChanged);
}

void CurrencyTextField::textFieldDidChange() {
  const std::string typed = text();
  // Only the ASCII digits count: other numerals are dropped like letters, so one of them no
  // longer turns the whole amount into 0.
  std::string digits;
  // Commas from the previous pass are dropped here, so reformatting can repeat: "1,2345" gives
  // "12345" and is shown as "12,345".
  for (char c : typed)
    if (c >= '0' && c <= '9') digits.push_back(c);
  double amount = 0;
  if (!digits.empty()) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), amount);
    // A run of digits too long for a double is reported as out of range and counts as 0, like an
    // empty text.
    if (error != std::errc() || !std::isfinite(amount)) amount = 0;
  }
  // Stored before the callback runs, so a receiver that reads the field finds the amount it is
  // passed.
  amountAsDouble = amount;
  const std::string shown = amountFormatter().string(amount).value_or("");
  setText(shown);
  if (passTextFieldText) passTextFieldText(shown, amountAsDouble);
}

UITextPosition CurrencyTextField::closestPosition(CGPoint) const { return endOfDocument(); }
