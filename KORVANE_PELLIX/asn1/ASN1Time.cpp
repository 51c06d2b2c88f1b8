#include "KORVANE_PELLIX/asn1/ASN1Time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace asn1time {
namespace {

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

unsigned daysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

bool digits(std::string_view text, size_t& at, size_t count, int& out) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  out = value;
  return true;
}

// "Z", or a sign, two hour digits, an optional colon and two minute digits.
bool zone(std::string_view text, size_t& at, int& offsetSeconds) {
  if (at < text.size() && text[at] == 'Z') {
    ++at;
    offsetSeconds = 0;
    return true;
  }
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  const int sign = text[at] == '-' ? -1 : 1;
  ++at;
  int hours = 0;
  int minutes = 0;
  if (!digits(text, at, 2, hours)) return false;
  if (at < text.size() && text[at] == ':') ++at;
  if (!digits(text, at, 2, minutes) || hours > 23 || minutes > 59) return false;
  offsetSeconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

std::optional<Date> parse(std::string_view text, std::string_view pattern) {
  int year = -1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offset = 0;
  size_t at = 0;
  for (size_t p = 0; p < pattern.size();) {
    const char letter = pattern[p];
    size_t run = 1;
    while (p + run < pattern.size() && pattern[p + run] == letter) ++run;
    bool ok = true;
    switch (letter) {
      case 'y':
        ok = digits(text, at, run == 2 ? 2 : 4, year);
        if (ok && run == 2) year += year < 50 ? 2000 : 1900;
        break;
      case 'M': ok = digits(text, at, 2, month); break;
      case 'd': ok = digits(text, at, 2, day); break;
      case 'H': ok = digits(text, at, 2, hour); break;
      case 'm': ok = digits(text, at, 2, minute); break;
      case 's': ok = digits(text, at, 2, second); break;
      case 'Z': ok = zone(text, at, offset); break;
      default:
        if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) return std::nullopt;
        for (size_t i = 0; i < run && ok; ++i) ok = at < text.size() && text[at++] == letter;
    }
    if (!ok) return std::nullopt;
    p += run;
  }
  if (at != text.size() || year < 0 || month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const double unix = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset);
  return Date::fromTimeIntervalSince1970(unix);
}

std::string utcDescription(Date date) {
  const double unix = std::floor(date.timeIntervalSince1970());
  if (!(std::fabs(unix) < 1e15)) return "";
  const auto total = static_cast<int64_t>(unix);
  int64_t days = total / 86400;
  int64_t rest = total % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civilFromDays(days, y, m, d);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d +0000", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

}  // namespace asn1time
