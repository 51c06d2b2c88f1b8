/*
 * Ties Date to the current environment's clock and prints dates as UTC text. A default-constructed
 * Date reads that clock's wall time, so under a manual clock it moves only when the clock does.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/CivilDate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

Date::Date() : seconds_(Environment::current().clock().now()) {}

TimeInterval Date::timeIntervalSinceNow() const { return timeIntervalSince(Date()); }

std::string Date::description() const {
  const double since1970 = std::floor(timeIntervalSince1970());
  // Far beyond any calendar date the text would be meaningless; clamp like the phone's distant dates.
  const double limit = 1e15;
  // Clamping comes before the cast, since converting an out-of-range double is undefined; NaN ends
  // up at the upper limit.
  const auto seconds = static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, since1970)));
  int64_t days = seconds / 86400;
  // The remainder takes the dividend's sign: -1 gives day 0, second -1, corrected to day -1,
  // second 86399, or 1969-12-31 23:59:59.
  int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  const CivilDate date = civilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(secondOfDay / 3600),
                static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
  return text;
}

std::ostream& operator<<(std::ostream& out, const Date& date) { return out << date.description(); }
