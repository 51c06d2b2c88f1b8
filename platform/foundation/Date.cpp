#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

namespace {

// Proleptic Gregorian civil date of a day count since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

Date::Date() : seconds_(Environment::current().clock().now()) {}

TimeInterval Date::timeIntervalSinceNow() const { return timeIntervalSince(Date()); }

std::string Date::description() const {
  const double since1970 = std::floor(timeIntervalSince1970());
  // Far beyond any calendar date the text would be meaningless; clamp like the phone's distant dates.
  const double limit = 1e15;
  const auto seconds = static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, since1970)));
  int64_t days = seconds / 86400;
  int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<long long>(year), month,
                day, static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                static_cast<long long>(secondOfDay % 60));
  return text;
}

std::ostream& operator<<(std::ostream& out, const Date& date) { return out << date.description(); }
