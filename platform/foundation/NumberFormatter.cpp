/*
 * Formats and parses numbers through an ICU DecimalFormat that is built on demand and cached in
 * Impl. Setters record overrides in optional fields. Readers of the formatter take the mutex, call
 * prepareLocked, which rebuilds it when the key made from locale and settings differs, and use it
 * before unlocking. currencySymbol() and currencyCode() go to Locale instead. Without a usable
 * formatter, string() and number() return nothing, and the getters that read it return empty text,
 * false or 0.
 */
#include "platform/foundation/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <mutex>
#include <type_traits>

struct NumberFormatter::Impl {
  std::mutex mutex;  // guards the cached ICU formatter, which is not safe to share unguarded
  std::string key;
  std::unique_ptr<icu::DecimalFormat> format;
};

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

UNumberFormatStyle icuStyle(NumberFormatter::Style style) {
  switch (style) {
    case NumberFormatter::Style::currency: return UNUM_CURRENCY;
    case NumberFormatter::Style::percent: return UNUM_PERCENT;
    // Shares the decimal formatter; prepareLocked then takes away its fraction digits and
    // grouping.
    case NumberFormatter::Style::none:
    case NumberFormatter::Style::decimal: return UNUM_DECIMAL;
  }
  // Reached only by a value outside the enum.
  return UNUM_DECIMAL;
}

}  // namespace

NumberFormatter::NumberFormatter() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
NumberFormatter::~NumberFormatter() = default;
// Moving takes impl_ along and leaves the source with a null one, so a moved-from formatter must
// be assigned to before it formats or reads again.
NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;

// Copies the settings but starts with an empty Impl: the mutex cannot be copied, and the copy
// builds its own formatter at first use. A new setting field has to be added to this list too, or
// copies lose it.
NumberFormatter::NumberFormatter(const NumberFormatter& other)
    : style_(other.style_),
      locale_(other.locale_),
      groupingSeparator_(other.groupingSeparator_),
      decimalSeparator_(other.decimalSeparator_),
      currencyGroupingSeparator_(other.currencyGroupingSeparator_),
      currencyDecimalSeparator_(other.currencyDecimalSeparator_),
      currencySymbol_(other.currencySymbol_),
      currencyCode_(other.currencyCode_),
      usesGroupingSeparator_(other.usesGroupingSeparator_),
      groupingSize_(other.groupingSize_),
      minimumFractionDigits_(other.minimumFractionDigits_),
      maximumFractionDigits_(other.maximumFractionDigits_),
      minimumIntegerDigits_(other.minimumIntegerDigits_),
      impl_(std::make_unique<Impl>()) {}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
  // Copies first and then moves the copy in, so the old state stays whole if copying throws.
  if (this != &other) *this = NumberFormatter(other);
  return *this;
}

// Drops the numeric and grouping overrides so that the new style's defaults apply; separators,
// currency symbol and code stay. Choose the style first: a maximum of 2 fraction digits set before
// this call is lost.
void NumberFormatter::setNumberStyle(Style style) {
  style_ = style;
  usesGroupingSeparator_.reset();
  groupingSize_.reset();
  minimumFractionDigits_.reset();
  maximumFractionDigits_.reset();
  minimumIntegerDigits_.reset();
}

Locale NumberFormatter::locale() const { return locale_ ? *locale_ : Locale::current(); }
void NumberFormatter::setLocale(std::optional<Locale> locale) { locale_ = std::move(locale); }

void NumberFormatter::setMinimumFractionDigits(int digits) {
  minimumFractionDigits_ = digits;
  // The getter answers from a formatter rebuilt with the minimum just stored; a maximum still
  // below it is raised to match.
  if (maximumFractionDigits() < digits) maximumFractionDigits_ = digits;
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
  maximumFractionDigits_ = digits;
  // Lowers a minimum that exceeds the new maximum. With a stored minimum of 4 and a new maximum of
  // 1, the getter reports 4, so the minimum becomes 1.
  if (minimumFractionDigits() > digits) minimumFractionDigits_ = digits;
}

// Makes impl_->format fit the current settings, or leaves it null on failure. The caller must hold
// impl_->mutex, so nothing called here may be a getter that locks it.
void NumberFormatter::prepareLocked() const {
  // Resolved on every call, so with no locale set a change of the device's locale changes the key
  // and forces a rebuild.
  auto localeIdentifier = locale().identifier();
  std::string key = localeIdentifier;
  auto add = [&key](const auto& value) {
    // The separator is added for unset values too, which keeps each setting at its own position.
    // Without it, a grouping size of 3 and a minimum of 3 fraction digits would give the same key.
    key += '\x1f';
    if (value) {
      if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>)
        key += *value;
      else
        key += std::to_string(*value);
    }
  };
  key += '\x1f' + std::to_string(static_cast<int>(style_));
  add(groupingSeparator_);
  add(decimalSeparator_);
  add(currencyGroupingSeparator_);
  add(currencyDecimalSeparator_);
  add(currencySymbol_);
  add(currencyCode_);
  add(usesGroupingSeparator_);
  add(groupingSize_);
  add(minimumFractionDigits_);
  add(maximumFractionDigits_);
  add(minimumIntegerDigits_);
  // Testing the formatter as well means that a failed build is tried again on the next call.
  if (impl_->key == key && impl_->format) return;
  impl_->key = key;
  // Dropped before building, so an early return below cannot leave the old formatter under the new
  // key.
  impl_->format.reset();

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> created(
      icu::NumberFormat::createInstance(icu::Locale(localeIdentifier.c_str()), icuStyle(style_), status));
  // The type is checked while created still owns the object, so returning here frees it; only then
  // does ownership pass to format.
  if (U_FAILURE(status) || !dynamic_cast<icu::DecimalFormat*>(created.get())) return;
  std::unique_ptr<icu::DecimalFormat> format(static_cast<icu::DecimalFormat*>(created.release()));
  // Comes before the overrides, so explicit settings win. In en_US, 1234.7 gives "1235", or
  // "1234.7" once the maximum is set to 2 fraction digits.
  if (style_ == Style::none) {
    format->setMaximumFractionDigits(0);
    format->setGroupingUsed(false);
  }
  // A code of another length is left out and the locale's currency stays.
  if (currencyCode_ && currencyCode_->size() == 3) {
    UChar code[4] = {};
    for (size_t i = 0; i < 3; ++i) code[i] = static_cast<unsigned char>((*currencyCode_)[i]);
    format->setCurrency(code, status);
    if (U_FAILURE(status)) return;
  }
  // Copied after setCurrency, so that an explicit currencySymbol_ is laid over whatever the
  // currency brought with it.
  icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
  const std::pair<const std::optional<std::string>*, icu::DecimalFormatSymbols::ENumberFormatSymbol> overrides[] = {
      {&groupingSeparator_, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol},
      {&decimalSeparator_, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol},
      {&currencyGroupingSeparator_, icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol},
      {&currencyDecimalSeparator_, icu::DecimalFormatSymbols::kMonetarySeparatorSymbol},
      {&currencySymbol_, icu::DecimalFormatSymbols::kCurrencySymbol}};
  for (auto [value, symbol] : overrides)
    if (*value) symbols.setSymbol(symbol, unicode(**value));
  format->setDecimalFormatSymbols(symbols);
  if (usesGroupingSeparator_) format->setGroupingUsed(*usesGroupingSeparator_);
  if (groupingSize_) format->setGroupingSize(*groupingSize_);
  if (minimumIntegerDigits_) format->setMinimumIntegerDigits(*minimumIntegerDigits_);
  if (maximumFractionDigits_) format->setMaximumFractionDigits(*maximumFractionDigits_);
  // Set after the maximum, so the minimum is the later word when the two conflict.
  if (minimumFractionDigits_) format->setMinimumFractionDigits(*minimumFractionDigits_);
  impl_->format = std::move(format);
}

namespace {

// Runs read under the lock and returns its result by value, so nothing handed out refers to the
// cached formatter after unlocking.
template <class Read>
auto readFormat(std::mutex& mutex, Read read) {
  std::lock_guard lock(mutex);
  return read();
}

}  // namespace

// Gives the separator in effect, whether an override or the locale's own, as the built formatter
// holds it.
std::string NumberFormatter::groupingSeparator() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? utf8(impl_->format->getDecimalFormatSymbols()->getSymbol(
                               icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))
                         : std::string();
  });
}

std::string NumberFormatter::decimalSeparator() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? utf8(impl_->format->getDecimalFormatSymbols()->getSymbol(
                               icu::DecimalFormatSymbols::kDecimalSeparatorSymbol))
                         : std::string();
  });
}

// The monetary separators are symbols of their own in ICU; overriding the plain grouping separator
// does not change this one.
std::string NumberFormatter::currencyGroupingSeparator() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? utf8(impl_->format->getDecimalFormatSymbols()->getSymbol(
                               icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol))
                         : std::string();
  });
}

std::string NumberFormatter::currencyDecimalSeparator() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? utf8(impl_->format->getDecimalFormatSymbols()->getSymbol(
                               icu::DecimalFormatSymbols::kMonetarySeparatorSymbol))
                         : std::string();
  });
}

// Prefers the override, then the locale's symbol for the currency in effect, then the code itself;
// empty when there is no currency at all.
std::string NumberFormatter::currencySymbol() const {
  if (currencySymbol_) return *currencySymbol_;
  auto code = currencyCode();
  if (code.empty()) return "";
  return locale().displayName(Locale::Key::currencySymbol, code).value_or(code);
}

std::string NumberFormatter::currencyCode() const {
  if (currencyCode_) return *currencyCode_;
  return locale().currencyCode().value_or("");
}

bool NumberFormatter::usesGroupingSeparator() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format && impl_->format->isGroupingUsed();
  });
}

int NumberFormatter::groupingSize() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? impl_->format->getGroupingSize() : 0;
  });
}

// setMaximumFractionDigits relies on this being the effective value, style default included, not
// just the stored override.
int NumberFormatter::minimumFractionDigits() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? impl_->format->getMinimumFractionDigits() : 0;
  });
}

int NumberFormatter::maximumFractionDigits() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? impl_->format->getMaximumFractionDigits() : 0;
  });
}

int NumberFormatter::minimumIntegerDigits() const {
  return readFormat(impl_->mutex, [this] {
    prepareLocked();
    return impl_->format ? impl_->format->getMinimumIntegerDigits() : 0;
  });
}

std::optional<std::string> NumberFormatter::string(double from) const {
  // Held through formatting as well, since another call could otherwise replace the formatter
  // while it is in use.
  std::lock_guard lock(impl_->mutex);
  prepareLocked();
  if (!impl_->format) return std::nullopt;
  icu::UnicodeString out;
  impl_->format->format(from, out);
  return utf8(out);
}

std::optional<double> NumberFormatter::number(std::string_view from) const {
  if (from.empty()) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  prepareLocked();
  if (!impl_->format) return std::nullopt;
  auto text = unicode(from);
  icu::Formattable result;
  icu::ParsePosition position(0);
  impl_->format->parse(text, result, position);
  // The whole text has to be consumed: "12abc" stops at index 2 of 5 and gives nothing. Both sides
  // count UTF-16 units, so text beyond ASCII compares correctly.
  if (position.getErrorIndex() != -1 || position.getIndex() != text.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // ICU may have parsed an integer; getDouble converts it, and whole numbers beyond 2^53 can lose
  // precision.
  double value = result.getDouble(status);
  if (U_FAILURE(status)) return std::nullopt;
  return value;
}
