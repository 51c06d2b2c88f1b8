/*
 * Builds the upper-cased signature-date captions from localized labels and today's date, and
 * checks the form of e-mail addresses.
 */
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Regex.h"

namespace {

std::string today(const char* locale, const char* format) {
  DateFormatter formatter;
  formatter.setLocale(Locale(locale));
  formatter.setDateFormat(format);
  return formatter.string(Date());
}

}  // namespace

std::string signatureDateTextEnglish() {
  return displayUppercased(localizedText("label.register.chip.signature.day") + ": " +
                           today("en_US_POSIX", "dd MMMM yyyy"));
}

std::string signatureDateTextVietnamese() {
  std::string caption =
      displayUppercased(localizedText("label.register.chip.signature.day") + " " + today("vi_VN", "dd MMMM,yyyy"));
  const std::string year = " " + localizedText("label.register.chip.signature.year") + " ";
  std::string out;
  // Going byte by byte keeps accented letters whole, since a comma's byte never occurs inside a
  // multi-byte UTF-8 character. A date ending "3,2026" becomes "3", the year label, then "2026"; a
  // comma in the day label would be replaced too.
  for (char c : caption) {
    if (c == ',')
      out += year;
    else
      out += c;
  }
  return out;
}

bool isValidEmail(std::string_view text) {
  static const auto pattern = NSPredicate::matching("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");
  return pattern.evaluate(text);
}
