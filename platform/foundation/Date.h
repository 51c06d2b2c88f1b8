#pragma once

#include <compare>
#include <iosfwd>
#include <string>

using TimeInterval = double;

/// A point in time: seconds since the platform's reference date, 2001-01-01 00:00:00 UTC.
class Date {
 public:
  /// Seconds between 1970-01-01 and the reference date.
  static constexpr TimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

  /// Now, by the current Environment's clock (wall time).
  Date();
  constexpr explicit Date(TimeInterval sinceReferenceDate) : seconds_(sinceReferenceDate) {}
  static constexpr Date fromTimeIntervalSinceReferenceDate(TimeInterval t) { return Date(t); }
  static constexpr Date fromTimeIntervalSince1970(TimeInterval t) {
    return Date(t - timeIntervalBetween1970AndReferenceDate);
  }

  constexpr TimeInterval timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr TimeInterval timeIntervalSince1970() const { return seconds_ + timeIntervalBetween1970AndReferenceDate; }
  constexpr TimeInterval timeIntervalSince(const Date& other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(TimeInterval t) const { return Date(seconds_ + t); }
  /// Seconds from now (negative when in the past).
  TimeInterval timeIntervalSinceNow() const;

  /// "yyyy-MM-dd HH:mm:ss +0000".
  std::string description() const;

  constexpr auto operator<=>(const Date&) const = default;

 private:
  TimeInterval seconds_ = 0;
};

/// Writes `description()`, so that test failures show dates readably.
std::ostream& operator<<(std::ostream& out, const Date& date);
