/*
 * Answers questions about a locale by handing its identifier to ICU and turning the UTF-16 answers
 * into UTF-8 strings. Each query works from identifier_ alone and keeps no result, so calls need
 * no order. An empty or failed answer from ICU comes back as nothing.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/Environment.h"

#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// ICU reads a zero-terminated UTF-16 code, so exactly three ASCII bytes are required: "VND"
// becomes V, N, D, 0, while "VN" gives nothing.
std::optional<std::string> currencyName(const std::string& code, const std::string& locale, UCurrNameStyle style) {
  if (code.size() != 3) return std::nullopt;
  UChar isoCode[4] = {};
  for (size_t i = 0; i < 3; ++i) {
    auto c = static_cast<unsigned char>(code[i]);
    if (c >= 0x80) return std::nullopt;
    isoCode[i] = c;
  }
  UErrorCode status = U_ZERO_ERROR;
  UBool isChoiceFormat = false;
  int32_t length = 0;
  const UChar* name = ucurr_getName(isoCode, locale.c_str(), style, &isChoiceFormat, &length, &status);
  // U_FAILURE lets warnings through, so a name that ICU marks as a fallback still counts.
  if (U_FAILURE(status) || name == nullptr) return std::nullopt;
  return nonEmpty(utf8(icu::UnicodeString(name, length)));
}

}  // namespace

Locale Locale::current() { return Locale(Environment::current().device().localeIdentifier); }

std::optional<std::string> Locale::languageCode() const {
  return nonEmpty(icu::Locale(identifier_.c_str()).getLanguage());
}

std::optional<std::string> Locale::regionCode() const {
  return nonEmpty(icu::Locale(identifier_.c_str()).getCountry());
}

std::optional<std::string> Locale::currencyCode() const {
  // Settles an identifier such as "vi" before ICU is asked: a language alone gives no currency.
  if (!regionCode()) return std::nullopt;
  UChar code[4] = {};
  UErrorCode status = U_ZERO_ERROR;
  // Four units hold three letters and the terminator.
  int32_t length = ucurr_forLocale(identifier_.c_str(), code, 4, &status);
  if (U_FAILURE(status) || length != 3) return std::nullopt;
  return utf8(icu::UnicodeString(code, length));
}

std::optional<std::string> Locale::displayName(Key key, const std::string& value) const {
  icu::Locale self(identifier_.c_str());
  icu::UnicodeString name;
  switch (key) {
    case Key::currencySymbol: return currencyName(value, identifier_, UCURR_SYMBOL_NAME);
    case Key::currencyCode: return currencyName(value, identifier_, UCURR_LONG_NAME);
    case Key::identifier: icu::Locale(value.c_str()).getDisplayName(self, name); break;
    case Key::languageCode: icu::Locale(value.c_str()).getDisplayLanguage(self, name); break;
    // A region is read as one only after a language, so "VN" becomes "und_VN", "und" being the
    // undetermined language.
    case Key::countryCode: icu::Locale(("und_" + value).c_str()).getDisplayCountry(self, name); break;
  }
  return nonEmpty(utf8(name));
}
