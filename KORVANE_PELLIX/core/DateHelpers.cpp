/*
 * Converts between dates and text, with every formatter built by one helper that fixes the locale
 * and takes the zone from its caller. Service timestamps are read in UTC and shown in the local
 * zone.
 */
#include "KORVANE_PELLIX/core/DateHelpers.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"

namespace {

// The POSIX locale keeps the device's regional settings, such as a 12-hour clock, from changing
// what a fixed pattern reads or writes.
DateFormatter posixFormatter(std::string_view format, std::optional<TimeZone> zone) {
  DateFormatter formatter;
  formatter.setLocale(Locale("en_US_POSIX"));
  formatter.setTimeZone(std::move(zone));
  formatter.setDateFormat(std::string(format));
  return formatter;
}

}  // namespace

Date shiftedToLocalTime(Date date) {
  // The offset is taken at `date` itself, so daylight saving counts. At GMT+7 it adds 25200
  // seconds, which makes the result a different moment.
  const int offset = TimeZone::current().secondsFromGMT(date);
  return Calendar::current().date(Calendar::Component::second, offset, date).value_or(Date());
}

std::pair<std::string, std::string> dayAndTimeTexts(Date date) {
  return {posixFormatter("dd/MM/yyyy", std::nullopt).string(date),
          posixFormatter("HH:mm:ss", std::nullopt).string(date)};
}

std::optional<Date> parseUtcTimestamp(std::string_view text) {
  return posixFormatter("yyyyMMddHHmmss", TimeZone::utc()).date(text);
}

// On a device at GMT+7, "20240131170000" gives "01/02/2024" and "00:00:00": the day can change
// along with the hour.
std::optional<std::pair<std::string, std::string>> serviceTimestampTexts(std::optional<std::string_view> utc) {
  if (!utc) return std::nullopt;
  auto date = parseUtcTimestamp(*utc);
  if (!date) return std::nullopt;
  return dayAndTimeTexts(*date);
}

std::string utcString(Date date, std::string_view format) {
  return posixFormatter(format, TimeZone::utc()).string(date);
}

std::string localString(Date date, std::string_view format) {
  return posixFormatter(format, TimeZone::current()).string(date);
}

std::optional<Date> parseDate(std::string_view text, std::string_view format) {
  return posixFormatter(format, TimeZone::current()).date(text);
}
