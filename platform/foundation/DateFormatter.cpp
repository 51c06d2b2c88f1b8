/*
 * Turns dates into text and back through a cached ICU formatter that is built lazily. The setters
 * only store values; string and date take the cache's mutex, have prepareLocked compare a key of
 * the settings in force with the cached one, and rebuild through makeFormat when they differ. The
 * mutex covers the cache alone, not the settings, so configuring must be finished before threads
 * share an instance. A pattern ICU refuses leaves no formatter, which callers see as an empty
 * string or no date.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/ICUTimeZone.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <mutex>

namespace {

// The calendar keyword overrides the locale's own default, so a Thai locale, for instance, does
// not yield Buddhist-era years.
icu::Locale gregorianLocale(const Locale& locale) {
  icu::Locale result(locale.identifier().c_str());
  UErrorCode status = U_ZERO_ERROR;
  result.setKeywordValue("calendar", "gregorian", status);
  return result;
}

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
  switch (style) {
    case DateFormatter::Style::none: return icu::DateFormat::kNone;
    case DateFormatter::Style::shortStyle: return icu::DateFormat::kShort;
    case DateFormatter::Style::mediumStyle: return icu::DateFormat::kMedium;
    case DateFormatter::Style::longStyle: return icu::DateFormat::kLong;
    case DateFormatter::Style::fullStyle: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Steps by code point, so a surrogate pair is tested as one character.
bool hasWhiteSpace(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (u_isUWhiteSpace(text.char32At(i))) return true;
  return false;
}

bool startsWithWhiteSpace(const icu::UnicodeString& text) {
  return text.length() > 0 && u_isUWhiteSpace(text.char32At(0));
}

// 1950-01-01 00:00:00 UTC: 7305 days before 1970, times 86400 seconds. It must stay equal to the
// initial value of twoDigitStartDate_ in the header, since makeFormat picks its special case by
// comparing the two.
constexpr Date defaultTwoDigitStart = Date::fromTimeIntervalSince1970(-631152000.0);

}  // namespace

struct DateFormatter::Impl {
  std::mutex mutex;  // guards the cached ICU formatter, which is not safe to share unguarded
  // Settings that pattern and format were built from. Empty until the first build, and a built key
  // is never empty, so the first call always builds.
  std::string key;
  std::string pattern;
  std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
// A moved-from formatter has no Impl; assign to it before calling string or date on it again.
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

// The copy takes the settings but gets its own mutex and an empty cache, so the two never share an
// ICU formatter.
DateFormatter::DateFormatter(const DateFormatter& other)
    : dateFormat_(other.dateFormat_),
      dateStyle_(other.dateStyle_),
      timeStyle_(other.timeStyle_),
      locale_(other.locale_),
      timeZone_(other.timeZone_),
      lenient_(other.lenient_),
      twoDigitStartDate_(other.twoDigitStartDate_),
      impl_(std::make_unique<Impl>()) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
  // Copies first, then moves the copy in. This replaces the Impl, mutex included, so no other
  // thread may be using the target.
  if (this != &other) *this = DateFormatter(other);
  return *this;
}

std::string DateFormatter::dateFormat() const {
  if (dateFormat_) return *dateFormat_;
  if (dateStyle_ == Style::none && timeStyle_ == Style::none) return "";
  std::unique_ptr<icu::DateFormat> styled(
      icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), gregorianLocale(locale())));
  // Only SimpleDateFormat can give its pattern; the cast also yields null when ICU returned no
  // formatter.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get());
  if (!simple) return "";
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return utf8(pattern);
}

void DateFormatter::setDateFormat(std::string format) { dateFormat_ = std::move(format); }

void DateFormatter::setDateStyle(Style style) {
  dateStyle_ = style;
  dateFormat_.reset();
}

void DateFormatter::setTimeStyle(Style style) {
  timeStyle_ = style;
  dateFormat_.reset();
}

Locale DateFormatter::locale() const { return locale_ ? *locale_ : Locale::current(); }
void DateFormatter::setLocale(std::optional<Locale> locale) { locale_ = std::move(locale); }
TimeZone DateFormatter::timeZone() const { return timeZone_ ? *timeZone_ : TimeZone::current(); }
void DateFormatter::setTimeZone(std::optional<TimeZone> zone) { timeZone_ = std::move(zone); }
void DateFormatter::setLenient(bool lenient) { lenient_ = lenient; }
void DateFormatter::setTwoDigitStartDate(Date date) { twoDigitStartDate_ = date; }

namespace {

// Builds the ICU formatter for the settings in force; nothing when ICU refuses the pattern.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const std::string& pattern, const Locale& locale,
                                                  const TimeZone& zone, bool lenient, Date twoDigitStart) {
  UErrorCode status = U_ZERO_ERROR;
  auto format =
      std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), gregorianLocale(locale), status);
  if (U_FAILURE(status)) return nullptr;
  format->setLenient(lenient);
  double startMs = twoDigitStart.timeIntervalSince1970() * 1000.0;
  if (twoDigitStart == defaultTwoDigitStart) {
    // ICU takes the window's first year in the formatter's zone and compares instants for that
    // year's two digits, so "50" with an offset east of UTC would land in 2050. Reading the start
    // a day early in a zone a day ahead keeps the window to the digits alone: 50-99, then 00-49.
    format->adoptTimeZone(new icu::SimpleTimeZone(24 * 3600 * 1000, "Window"));
    // 1949-12-31 00:00 UTC reads as 1950-01-01 00:00 in the zone 24 hours ahead, so the window
    // still starts in 1950.
    startMs -= 24 * 3600 * 1000.0;
  } else {
    format->adoptTimeZone(icuTimeZone(zone).release());
  }
  // ICU takes the window's first year in the zone set at this moment, so the formatter's real zone
  // may only be put in afterwards.
  format->set2DigitYearStart(startMs, status);
  format->adoptTimeZone(icuTimeZone(zone).release());
  if (U_FAILURE(status)) return nullptr;
  return format;
}

}  // namespace

void DateFormatter::prepareLocked() const {
  auto locale = this->locale();
  auto zone = timeZone();
  // Styles are keyed by name, so that their pattern is looked up only when something changed.
  std::string key = (dateFormat_ ? "=" + *dateFormat_
                                 : "style " + std::to_string(static_cast<int>(dateStyle_)) + " " +
                                       std::to_string(static_cast<int>(timeStyle_))) +
                    '\x1f' + locale.identifier() + '\x1f' + zone.identifier() + '\x1f' +
                    std::to_string(zone.secondsFromGMT(Date(0))) + '\x1f' + (lenient_ ? "1" : "0") + '\x1f' +
                    std::to_string(twoDigitStartDate_.timeIntervalSinceReferenceDate());
  if (impl_->key == key) return;
  // Stored before building, so a refused pattern is remembered as well and not tried again until a
  // setting changes.
  impl_->key = key;
  impl_->pattern = dateFormat();
  impl_->format = makeFormat(impl_->pattern, locale, zone, lenient_, twoDigitStartDate_);
}

std::string DateFormatter::string(Date from) const {
  std::lock_guard lock(impl_->mutex);
  prepareLocked();
  if (!impl_->format) return "";
  icu::UnicodeString out;
  impl_->format->format(from.timeIntervalSince1970() * 1000.0, out);
  return utf8(out);
}

std::optional<Date> DateFormatter::date(std::string_view from) const {
  if (from.empty()) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  prepareLocked();
  if (!impl_->format || impl_->pattern.empty()) return std::nullopt;

  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(from.data(), static_cast<int32_t>(from.size())));
  // ICU skips white space in front of every field even when strict; a text with blanks where the
  // pattern has none does not match it as a whole.
  auto icuPattern = icu::UnicodeString::fromUTF8(impl_->pattern);
  // With "yyyy-MM-dd", "2020- 01-02" is turned down here. The first test catches a leading blank
  // even when the pattern has blanks further in.
  if ((startsWithWhiteSpace(text) && !startsWithWhiteSpace(icuPattern)) ||
      (hasWhiteSpace(text) && !hasWhiteSpace(icuPattern)))
    return std::nullopt;
  // Parsing writes into a clone, which carries the formatter's zone and leniency, so no fields
  // linger in the cached formatter between calls.
  std::unique_ptr<icu::Calendar> calendar(impl_->format->getCalendar()->clone());
  if (!calendar) return std::nullopt;
  // What the pattern leaves out comes from 2000-01-01 00:00 in the formatter's zone.
  calendar->clear();
  // With "HH:mm", "07:30" gives 2000-01-01 07:30 in that zone.
  calendar->set(2000, UCAL_JANUARY, 1);
  icu::ParsePosition position(0);
  impl_->format->parse(text, *calendar, position);
  // ICU is content with a matching prefix: "2020-01-02x" stops at index 10 of 11 and is rejected
  // by the length test.
  if (position.getErrorIndex() != -1 || position.getIndex() != text.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The fields are resolved into an instant here; a strict calendar reports 30 February as an
  // error, a lenient one rolls it into March.
  double ms = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date::fromTimeIntervalSince1970(ms / 1000.0);
}
