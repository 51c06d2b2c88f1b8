#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

#include <optional>
#include <set>
#include <string>

/// Parts of a date in a calendar; any of them may be left out. Months and days count from 1,
/// weekdays from 1 (Sunday), as on the phone.
struct DateComponents {
  std::optional<TimeZone> timeZone;
  std::optional<int> era;
  std::optional<int> year;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> hour;
  std::optional<int> minute;
  std::optional<int> second;
  std::optional<int> nanosecond;
  std::optional<int> weekday;

  /// The fields that are set, "second: 30 isLeapMonth: false" style, for logs.
  std::string description() const;
  bool operator==(const DateComponents&) const = default;
};

/// The Gregorian calendar in a time zone. Every calendar here is Gregorian, also the device's:
/// the stored and exchanged dates of the application are Gregorian texts.
class Calendar {
 public:
  enum class Identifier { gregorian };
  enum class Component { era, year, month, day, hour, minute, second, nanosecond, weekday, timeZone };

  /// In the device's time zone and locale as they are now.
  explicit Calendar(Identifier identifier = Identifier::gregorian);
  /// The device's calendar: Gregorian, with the device's current time zone and locale.
  static Calendar current();

  Identifier identifier() const { return Identifier::gregorian; }
  const TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }
  const Locale& locale() const { return locale_; }
  void setLocale(Locale locale) { locale_ = std::move(locale); }

  /// One component of `date` in this calendar's zone.
  int component(Component component, Date date) const;
  /// The requested components of `date` in this calendar's zone.
  DateComponents dateComponents(const std::set<Component>& components, Date date) const;
  /// Every component of `date` in `zone`, the zone included.
  DateComponents dateComponents(const TimeZone& in, Date from) const;
  /// The difference from `from` to `to` in the requested units, largest first, each truncated
  /// towards zero (negative when `to` is earlier): [.second] gives the whole seconds between.
  DateComponents dateComponents(const std::set<Component>& components, Date from, Date to) const;

  /// The date the components name, in their own zone when they carry one, else in this
  /// calendar's. Left-out fields count as the start of year 1; out-of-range fields roll over.
  std::optional<Date> date(const DateComponents& from) const;
  /// `to` moved by `value` units: calendar units keep the day of month where it exists (29
  /// February minus one year is 28 February); hours and smaller units are elapsed time.
  std::optional<Date> date(Component byAdding, int value, Date to) const;
  /// `to` moved by each set component, largest unit first.
  std::optional<Date> date(const DateComponents& byAdding, Date to) const;

  /// The first moment of the day of `date` in this calendar's zone.
  Date startOfDay(Date date) const;
  bool isDate(Date date, Date inSameDayAs) const;

 private:
  TimeZone timeZone_;
  Locale locale_;
};
