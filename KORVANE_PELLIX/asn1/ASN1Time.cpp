/*
 * Parses time text against a small letter pattern and prints instants. parse() walks the pattern
 * run by run, while digits() and zone() consume the matching text and move the shared position
 * `at` forward. The collected fields are range-checked together at the end and then turned into
 * seconds since 1970 in UTC. Any mismatch gives nothing, not a partly read date.
 */
#include "KORVANE_PELLIX/asn1/ASN1Time.h"

#include "platform/foundation/CivilDate.h"

#include <cmath>
#include <cstdint>

namespace asn1time {
namespace {

// Moves `at` and sets `out` only on success, so a failed read leaves both as they were.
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
  // "-0530" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
  offsetSeconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

std::optional<Date> parse(std::string_view text, std::string_view pattern) {
  // Starts invalid, so a pattern without a year cannot succeed. The other fields start at their
  // lowest valid value: "yyyy" alone yields midnight UTC on 1 January.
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
        // A run of two reads a short year, any other length reads four digits. Short years split
        // at 50: "49" is 2049 and "50" is 1950.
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
        // A letter without a meaning here fails the parse; only non-letters are matched literally.
        if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) return std::nullopt;
        for (size_t i = 0; i < run && ok; ++i) ok = at < text.size() && text[at++] == letter;
    }
    if (!ok) return std::nullopt;
    p += run;
  }
  // Text left over after the pattern is refused too. The month is checked before daysInMonth() is
  // called with it, and a second of 60 does not pass.
  if (at != text.size() || year < 0 || month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const int64_t days = daysFromCivil({year, static_cast<unsigned>(month), static_cast<unsigned>(day)});
  // The offset is subtracted because local time is UTC plus offset: 12:00 at "+0200" is 43200 -
  // 7200 = 36000, which is 10:00 UTC. `days` is 64-bit, so the product does not overflow int for
  // distant years.
  const double unix = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset);
  return Date::fromTimeIntervalSince1970(unix);
}

// The limit is tested as a negated less-than because every ordered comparison with NaN is false; a
// plain greater-or-equal test would let NaN through to description().
std::string utcDescription(Date date) {
  // Beyond any calendar date (or not a number) there is nothing to show.
  if (!(std::fabs(std::floor(date.timeIntervalSince1970())) < 1e15)) return "";
  return date.description();
}

}  // namespace asn1time
