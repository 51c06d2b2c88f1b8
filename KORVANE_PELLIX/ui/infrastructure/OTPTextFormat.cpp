/*
 * Regroups the code text of a field as it is edited and sets the continue button to match.
 * formatOTPText strips the old separators, then groups by the field's own format or hands over to
 * formatDefaultOTPText. Both rebuild the text from its start through insertingSeparator, so an
 * edit in the middle also moves the later separators.
 */
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"

#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/uikit/UIButton.h"

namespace {

std::string removing(std::string_view text, std::string_view separator) {
  return replacingOccurrences(text, separator, "", StringCompareOptions::literal);
}

bool holds(std::string_view text, std::string_view separator) {
  // Searching for an empty string succeeds at once, so without the first test an empty separator
  // would count as present.
  return !separator.empty() && text.find(separator) != std::string_view::npos;
}

/// Empty once spaces and tabs are gone (only those: a newline counts as filled).
bool isBlank(const std::string& text) { return trimmingCharacters(text, CharacterSet::characters(" \t")).empty(); }

}  // namespace

std::string insertingSeparator(const std::string& self, const std::string& separator, int n) {
  if (n <= 0) return self;
  auto parts = characters(self);
  std::string out;
  out.reserve(self.size() + separator.size() * (parts.size() / size_t(n)));
  for (size_t p = 0; p < parts.size(); ++p) {
    // Positions are characters, not bytes. With a group of 3, "123456" gets its separator before
    // the fourth character and none after the sixth.
    if (p > 0 && p % size_t(n) == 0) out += separator;
    out += parts[p];
  }
  return out;
}

void insertSeparator(std::string& self, const std::string& separator, int n) {
  self = insertingSeparator(self, separator, n);
}

void updateContinueButton(UITextField& self, UIButton& button, const std::optional<std::string>& otherText) {
  if (otherText && isBlank(*otherText)) {
    button.setEnabled(false);
    return;
  }
  // A negative limit is raised to 0 first, as converting it to an unsigned size would give a huge
  // number.
  button.setEnabled(countCharacters(self.text()) == size_t(std::max(0, maxLength(self))));
}

void formatDefaultOTPText(UITextField& self, bool isDeleting, UIButton* continueButton,
                          const std::optional<std::string>& otherText) {
  std::string text = self.text();
  size_t count = countCharacters(text);
  if (count <= 7) {
    // Typing the third character gives "123-". While deleting, the dash is not put back, so the
    // user can get past it.
    if (count == 3 && !isDeleting) text += "-";
    count = countCharacters(text);
    if (count >= 3 && count <= 7 && !holds(text, "-")) text = insertingSeparator(text, "-", 3);
  }
  count = countCharacters(text);
  // Seven plain digits arrive here as "123-456-7", nine characters long; they are stripped and
  // regrouped to "1234-567". Eight digits become "1234-5678".
  if (count == 8 || count == 9) text = insertingSeparator(removing(text, "-"), "-", 4);
  if (text != self.text()) self.setText(text);
  if (!continueButton) return;
  count = countCharacters(self.text());
  // The lengths include the dash: 7 is XXX-XXX and 9 is XXXX-XXXX.
  continueButton->setEnabled((count == 7 || count == 9) && !(otherText && isBlank(*otherText)));
}

void formatOTPText(UITextField& self, const std::string& separator, bool isDeleting, UIButton* continueButton,
                   const std::optional<std::string>& otherText) {
  if (separator.empty()) {
    if (continueButton) updateContinueButton(self, *continueButton, otherText);
    return;
  }
  auto* field = dynamic_cast<CustomTextField*>(&self);
  if (self.text().empty() || !field || int64_t(countCharacters(self.text())) > field->leng) return;
  self.setText(removing(self.text(), separator));
  if (field->isEmptyFormat) return formatDefaultOTPText(self, isDeleting, continueButton, std::nullopt);
  // insertingSeparator makes groups of one size, so a format with unequal halves takes the default
  // grouping.
  if (field->leftLeng != field->rightLeng) return formatDefaultOTPText(self, isDeleting, continueButton, otherText);

  const int64_t half = field->leftLeng;
  std::string text = self.text();
  auto count = int64_t(countCharacters(text));
  if (count == half && !isDeleting && !holds(text, separator)) text += separator;
  // The count predates the dash added above. With halves of 3, "123" has become "123-" and is
  // skipped here, while a pasted "123456" becomes "123-456".
  if (count >= half && count <= field->leng && !holds(text, separator))
    text = insertingSeparator(text, separator, int(half));
  if (text != self.text()) self.setText(text);
  if (continueButton) updateContinueButton(self, *continueButton, otherText);
}

bool shouldChangeOTPText(UITextField& self, const NSRange& range, const std::string& replacement,
                         const CustomTextField& field) {
  auto changed = replacingCharacters(self.text(), range, replacement);
  if (!changed) return false;
  if (countCharacters(replacement) > 1) formatOTPText(self, field.separator, false, nullptr, std::nullopt);
  // The length tested is that of the edit applied to the text as it stood before any regrouping
  // above.
  return int64_t(countCharacters(*changed)) <= field.leng;
}
