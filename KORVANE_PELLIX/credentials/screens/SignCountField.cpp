/*
 * Limits a text field to a short, comma-grouped count and swaps its placeholder as editing starts
 * and ends. A screen asks acceptsSignCountChange before an edit is made and calls showSignCountFor
 * when a signing profile is chosen, which also drops a count the profile does not take.
 */
#include "KORVANE_PELLIX/credentials/screens/SignCountField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UITextField.h"

#include <algorithm>

void applySignCountPlaceholder(UITextField& field) {
  field.setAttributedPlaceholder(NSAttributedString(localizedText("prompt.cert_sign_count"),
                                                    {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                                     {NSAttributedStringKeys::foregroundColor, enableTextColor()}}));
}

bool acceptsSignCountChange(const UITextField& field, NSRange range, const std::string& replacement) {
  if (!std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // The field holds ASCII digits and commas: its UTF-16 offsets are its byte offsets.
  const std::string text = field.text();
  // Testing the location first keeps the subtraction from wrapping, and not adding location and
  // length avoids an overflow for a huge range.
  if (range.location > text.size() || range.length > text.size() - range.location) return false;
  const std::string digits =
      withoutGrouping(text.substr(0, range.location) + replacement + text.substr(range.location + range.length));
  // One comma for every three digits after the first: nine digits give 9 + 2 = 11 and pass, ten
  // give 10 + 3 = 13 and are refused.
  const size_t grouped = digits.empty() ? 0 : digits.size() + (digits.size() - 1) / 3;
  return grouped < 12;
}

std::string withoutGrouping(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

void hideSignCountPlaceholder(UITextField& field) {
  field.setAttributedPlaceholder(std::nullopt);
  field.setPlaceholder(std::nullopt);
}

void restoreSignCountPlaceholder(UITextField& field) {
  if (field.text().find_first_not_of(" \t\n") == std::string::npos) applySignCountPlaceholder(field);
}

bool showSignCountFor(const std::string& signingProfile, const std::weak_ptr<UITextField>& field,
                      std::optional<std::string>& count) {
  const bool counted = signingProfile == "CUSTOM_PROFILE";
  auto shown = field.lock();
  if (shown) shown->setHidden(!counted);
  if (counted) return true;
  // Forgotten even when the field is gone, so a count typed for the custom profile does not linger
  // for another.
  count.reset();
  if (shown) {
    shown->setText("");
    applySignCountPlaceholder(*shown);
  }
  return false;
}
