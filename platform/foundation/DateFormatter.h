#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// Writes and reads dates by a Unicode date pattern ("yyyy-MM-dd'T'HH:mm:ssZZZZZ") or by the
/// locale's styles, always in the Gregorian calendar.
///
/// Without a locale or time zone of its own it uses the device's, as they are at each call. Reading
/// is strict: a text gives a date only when the whole of it matches the pattern. A two-digit year
/// falls in 1950...2049 (50-99 are 19xx, 00-49 are 20xx) unless `setTwoDigitStartDate` moves the
/// window; fields the pattern leaves out come from 2000-01-01 00:00 in the formatter's zone.
///
/// Configure it first, then share it: `string` and `date` may run on several threads at once.
class DateFormatter {
 public:
  enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };

  DateFormatter();
  ~DateFormatter();
  DateFormatter(const DateFormatter& other);
  DateFormatter& operator=(const DateFormatter& other);
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  /// The pattern in use: the one set, or the locale's pattern for the styles.
  std::string dateFormat() const;
  /// Replaces the styles until a style is set again.
  void setDateFormat(std::string format);
  Style dateStyle() const { return dateStyle_; }
  /// Drops a pattern set before: the locale's pattern for the styles is used.
  void setDateStyle(Style style);
  Style timeStyle() const { return timeStyle_; }
  void setTimeStyle(Style style);

  Locale locale() const;
  void setLocale(std::optional<Locale> locale);
  TimeZone timeZone() const;
  void setTimeZone(std::optional<TimeZone> zone);
  bool isLenient() const { return lenient_; }
  /// Lenient reading accepts out-of-range fields and loose spacing; the whole text must still match.
  void setLenient(bool lenient);
  Date twoDigitStartDate() const { return twoDigitStartDate_; }
  void setTwoDigitStartDate(Date date);

  std::string string(Date from) const;
  /// Nothing unless the whole text reads as a valid date.
  std::optional<Date> date(std::string_view from) const;

 private:
  struct Impl;
  /// Rebuilds the cached ICU formatter when a setting or the device's zone or locale changed.
  /// The caller holds the cache's mutex.
  void prepareLocked() const;

  std::optional<std::string> dateFormat_;
  Style dateStyle_ = Style::none;
  Style timeStyle_ = Style::none;
  std::optional<Locale> locale_;
  std::optional<TimeZone> timeZone_;
  bool lenient_ = false;
  /// 1950-01-01 00:00:00 UTC.
  Date twoDigitStartDate_ = Date::fromTimeIntervalSince1970(-631152000.0);
  std::unique_ptr<Impl> impl_;
};
