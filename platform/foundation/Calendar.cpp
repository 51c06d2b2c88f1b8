/*
 * Converts between Date instants and calendar fields by driving an ICU Gregorian calendar that
 * each operation builds for itself from a zone and a locale. A date is split into whole
 * milliseconds, which go to ICU, and a smaller fraction, which stays outside and is put back where
 * the result needs it. Each component maps both to an ICU field and to a member of DateComponents.
 * Differences and multi-unit additions walk one list of units from the largest down, each step
 * starting where the previous one ended.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/ICUTimeZone.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace {

// ICU keeps whole milliseconds in its fields; the part below a millisecond is carried apart.
struct SplitTime {
  double wholeMilliseconds;
  double remainderSeconds;
};

// Rounds down, not toward zero, so the remainder is never negative, even before 1970: -0.0005 s is
// -0.5 ms, which splits into -1 ms and +0.0005 s.
SplitTime split(Date date) {
  double ms = date.timeIntervalSince1970() * 1000.0;
  double whole = std::floor(ms);
  return {whole, (ms - whole) / 1000.0};
}

Date fromMilliseconds(double ms, double remainderSeconds = 0) {
  return Date::fromTimeIntervalSince1970(ms / 1000.0 + remainderSeconds);
}

// Wraps ICU's status codes. Test the object with `operator bool` before any other use: after a
// failed construction the pointer is null and the other members dereference it. Reading, adding
// and taking differences can change the ICU object, so the const methods of Calendar each make
// their own.
class IcuCalendar {
 public:
  IcuCalendar(const TimeZone& zone, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU adopts the zone pointer and deletes it, hence `release()`.
    calendar_ = std::make_unique<icu::GregorianCalendar>(icuTimeZone(zone).release(),
                                                         icu::Locale(locale.identifier().c_str()), status);
    if (U_FAILURE(status)) calendar_.reset();
  }
  explicit operator bool() const { return calendar_ != nullptr; }
  icu::GregorianCalendar* operator->() { return calendar_.get(); }
  icu::GregorianCalendar& operator*() { return *calendar_; }

  bool setTime(double ms) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(ms, status);
    return U_SUCCESS(status);
  }
  // A failed read gives 0, which the caller can't tell from a real 0.
  int get(UCalendarDateFields field) {
    UErrorCode status = U_ZERO_ERROR;
    int value = calendar_->get(field, status);
    return U_SUCCESS(status) ? value : 0;
  }
  // Makes ICU work out the instant from fields set since the last calculation, so call it after
  // the last `set`.
  std::optional<double> time() {
    UErrorCode status = U_ZERO_ERROR;
    double ms = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return ms;
  }

 private:
  std::unique_ptr<icu::GregorianCalendar> calendar_;
};

// Nothing for the two components without an ICU field. Callers dereference the result unchecked,
// so they must deal with nanosecond and timeZone first.
std::optional<UCalendarDateFields> icuField(Calendar::Component component) {
  switch (component) {
    case Calendar::Component::era: return UCAL_ERA;
    case Calendar::Component::year: return UCAL_YEAR;
    case Calendar::Component::month: return UCAL_MONTH;
    case Calendar::Component::day: return UCAL_DATE;
    case Calendar::Component::hour: return UCAL_HOUR_OF_DAY;
    case Calendar::Component::minute: return UCAL_MINUTE;
    case Calendar::Component::second: return UCAL_SECOND;
    case Calendar::Component::weekday: return UCAL_DAY_OF_WEEK;
    case Calendar::Component::nanosecond:
    case Calendar::Component::timeZone: return std::nullopt;
  }
  return std::nullopt;
}

// A template so that one switch serves reading and writing: const components give a pointer to a
// const optional. Null only for timeZone, which is not an integer field.
template <class Components>
auto slot(Components& components, Calendar::Component component) -> decltype(&components.era) {
  switch (component) {
    case Calendar::Component::era: return &components.era;
    case Calendar::Component::year: return &components.year;
    case Calendar::Component::month: return &components.month;
    case Calendar::Component::day: return &components.day;
    case Calendar::Component::hour: return &components.hour;
    case Calendar::Component::minute: return &components.minute;
    case Calendar::Component::second: return &components.second;
    case Calendar::Component::nanosecond: return &components.nanosecond;
    case Calendar::Component::weekday: return &components.weekday;
    case Calendar::Component::timeZone: return nullptr;
  }
  return nullptr;
}

// Largest unit first: the order in which differences are taken and additions applied.
constexpr Calendar::Component orderedUnits[] = {Calendar::Component::era,    Calendar::Component::year,
                                                Calendar::Component::month,  Calendar::Component::day,
                                                Calendar::Component::hour,   Calendar::Component::minute,
                                                Calendar::Component::second, Calendar::Component::nanosecond};

}  // namespace

// Unset fields are left out, so year 2024 and month 3 alone give "year: 2024 month: 3 isLeapMonth:
// false".
std::string DateComponents::description() const {
  std::ostringstream out;
  if (timeZone) out << "timeZone: " << timeZone->identifier() << " ";
  const std::pair<const char*, const std::optional<int>*> fields[] = {
      {"era", &era},       {"year", &year},     {"month", &month},           {"day", &day},        {"hour", &hour},
      {"minute", &minute}, {"second", &second}, {"nanosecond", &nanosecond}, {"weekday", &weekday}};
  for (auto [name, value] : fields)
    if (*value) out << name << ": " << **value << " ";
  out << "isLeapMonth: false";
  return out.str();
}

Calendar::Calendar(Identifier) : timeZone_(TimeZone::current()), locale_(Locale::current()) {}

Calendar Calendar::current() { return Calendar(Identifier::gregorian); }

// Gives 0 when the component has no integer value, as for timeZone, or when the calendar could not
// be set up.
int Calendar::component(Component component, Date date) const {
  auto components = dateComponents({component}, date);
  auto* value = slot(components, component);
  return value && *value ? **value : 0;
}

// Fills only the requested components; the others stay unset. If ICU can't be set up, the result
// is empty, without even the time zone.
DateComponents Calendar::dateComponents(const std::set<Component>& components, Date date) const {
  DateComponents result;
  IcuCalendar calendar(timeZone_, locale_);
  auto [ms, remainder] = split(date);
  if (!calendar || !calendar.setTime(ms)) return result;
  for (auto component : components) {
    if (component == Component::timeZone) {
      result.timeZone = timeZone_;
      continue;
    }
    auto* value = slot(result, component);
    if (component == Component::nanosecond) {
      *value = static_cast<int>(std::lround((calendar.get(UCAL_MILLISECOND) / 1000.0 + remainder) * 1e9));
      continue;
    }
    // ICU counts months from 0, so January is read as 0 and stored as 1. `date(from)` takes the 1
    // off again.
    int icuValue = calendar.get(*icuField(component));
    *value = component == Component::month ? icuValue + 1 : icuValue;
  }
  return result;
}

DateComponents Calendar::dateComponents(const TimeZone& in, Date from) const {
  // The zone is changed on a copy, so this calendar keeps its own.
  Calendar zoned = *this;
  zoned.setTimeZone(in);
  return zoned.dateComponents(
      {Component::timeZone, Component::era, Component::year, Component::month, Component::day, Component::hour,
       Component::minute, Component::second, Component::nanosecond, Component::weekday},
      from);
}

// What an unrequested unit would have covered falls to the next smaller requested one. In UTC, 15
// January 10:00 to 20 March 12:00, 2023, is 2 months, 5 days and 2 hours; without months it is 64
// days and 2 hours. Weekday is not among the ordered units and stays unset.
DateComponents Calendar::dateComponents(const std::set<Component>& components, Date from, Date to) const {
  DateComponents result;
  IcuCalendar calendar(timeZone_, locale_);
  auto start = split(from);
  auto end = split(to);
  if (!calendar || !calendar.setTime(start.wholeMilliseconds)) return result;
  for (auto unit : orderedUnits) {
    if (!components.count(unit)) continue;
    if (unit == Component::nanosecond) {
      auto reached = calendar.time();
      if (!reached) break;
      // The calendar has reached a whole millisecond and lacks the start's fraction, so both
      // fractions enter here. From 0.0004 s to 1.0009 s, after one second is taken, 0.0009 -
      // 0.0004 = 0.0005 s is left.
      double seconds = (end.wholeMilliseconds - *reached) / 1000.0 + end.remainderSeconds - start.remainderSeconds;
      result.nanosecond = static_cast<int>(std::trunc(seconds * 1e9));
      continue;
    }
    UErrorCode status = U_ZERO_ERROR;
    // `fieldDifference` also moves the calendar forward by the difference it returns. The next,
    // smaller unit therefore measures only the rest, which is why the order of units matters.
    int difference = calendar->fieldDifference(end.wholeMilliseconds, *icuField(unit), status);
    // Units already measured are kept; the smaller ones stay unset.
    if (U_FAILURE(status)) break;
    *slot(result, unit) = difference;
  }
  if (components.count(Component::timeZone)) result.timeZone = timeZone_;
  return result;
}

// Missing fields default to the start of year 1, and a zone in the components wins over the
// calendar's own. ICU is lenient by default, so values out of range roll over: month 14 of 2023 is
// February 2024. The weekday is not consulted.
std::optional<Date> Calendar::date(const DateComponents& from) const {
  IcuCalendar calendar(from.timeZone.value_or(timeZone_), locale_);
  if (!calendar) return std::nullopt;
  // A new ICU calendar holds the current time. Without clearing, its milliseconds, and its era
  // when none is given, would leak into the result.
  calendar->clear();
  if (from.era) calendar->set(UCAL_ERA, *from.era);
  calendar->set(UCAL_YEAR, from.year.value_or(1));
  calendar->set(UCAL_MONTH, from.month.value_or(1) - 1);
  calendar->set(UCAL_DATE, from.day.value_or(1));
  calendar->set(UCAL_HOUR_OF_DAY, from.hour.value_or(0));
  calendar->set(UCAL_MINUTE, from.minute.value_or(0));
  calendar->set(UCAL_SECOND, from.second.value_or(0));
  auto ms = calendar.time();
  if (!ms) return std::nullopt;
  return fromMilliseconds(*ms, from.nanosecond.value_or(0) / 1e9);
}

std::optional<Date> Calendar::date(Component byAdding, int value, Date to) const {
  if (byAdding == Component::timeZone) return std::nullopt;
  // Added directly to the instant, since ICU's fields stop at milliseconds.
  if (byAdding == Component::nanosecond) return to.addingTimeInterval(value / 1e9);
  IcuCalendar calendar(timeZone_, locale_);
  auto [ms, remainder] = split(to);
  if (!calendar || !calendar.setTime(ms)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // ICU pins the day to the length of the target month: 31 January 2023 plus one month is 28
  // February. Adding days keeps the local clock time across a daylight-saving change, while adding
  // hours counts elapsed time.
  calendar->add(*icuField(byAdding), value, status);
  if (U_FAILURE(status)) return std::nullopt;
  auto moved = calendar.time();
  if (!moved) return std::nullopt;
  return fromMilliseconds(*moved, remainder);
}

// The order affects the result. 30 January 2023 plus one month and one day goes to 28 February,
// then 1 March; the day first would end on 28 February. Weekday and timeZone are not applied, one
// failed step fails the whole, and empty components give `to` back.
std::optional<Date> Calendar::date(const DateComponents& byAdding, Date to) const {
  std::optional<Date> result = to;
  for (auto unit : orderedUnits) {
    auto* value = slot(byAdding, unit);
    if (!*value) continue;
    result = date(unit, **value, *result);
    if (!result) return std::nullopt;
  }
  return result;
}

// Midnight is taken in this calendar's zone, and the fraction below a millisecond is dropped. If
// ICU fails, the date comes back unchanged.
Date Calendar::startOfDay(Date date) const {
  IcuCalendar calendar(timeZone_, locale_);
  auto [ms, remainder] = split(date);
  if (!calendar || !calendar.setTime(ms)) return date;
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  calendar->set(UCAL_MINUTE, 0);
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
  auto start = calendar.time();
  return start ? fromMilliseconds(*start) : date;
}

// Exact comparison works because both starts of one day come from the same whole millisecond
// count.
bool Calendar::isDate(Date date, Date inSameDayAs) const { return startOfDay(date) == startOfDay(inSameDayAs); }
