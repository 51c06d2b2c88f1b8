#pragma once

#include "platform/foundation/Date.h"

#include <memory>
#include <optional>
#include <string>

/// A time zone: a region's rules ("Europe/Berlin", daylight saving included) or a fixed offset.
/// A value; copies share the immutable rules.
class TimeZone {
 public:
  /// The zone named by an IANA identifier, or "UTC"/"GMT"; nothing for a name nobody knows.
  static std::optional<TimeZone> make(const std::string& identifier);
  /// A fixed offset, named "GMT" for zero and "GMT+0700" otherwise; nothing beyond ±18 hours.
  static std::optional<TimeZone> fromSecondsFromGMT(int seconds);
  /// The device's zone (`Environment::current().device().timeZoneIdentifier`), read on each call
  /// so that a change of the device facts shows at once; GMT when that identifier is unknown.
  static TimeZone current();
  /// The zone "UTC".
  static TimeZone utc();

  const std::string& identifier() const { return identifier_; }
  /// Offset from GMT at `date`, daylight saving included.
  int secondsFromGMT(Date date) const;
  int secondsFromGMT() const { return secondsFromGMT(Date()); }
  bool isDaylightSavingTime(Date date) const;

  /// Same identifier and, for fixed zones, same offset.
  bool operator==(const TimeZone& other) const;

 private:
  struct Impl;
  TimeZone(std::string identifier, std::shared_ptr<const Impl> impl);

  std::string identifier_;
  std::shared_ptr<const Impl> impl_;
};
