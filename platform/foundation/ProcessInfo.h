#pragma once

#include "platform/foundation/Date.h"

#include <compare>
#include <string_view>

/// A system version, compared part by part: 9.3 comes before 14.0.
struct OperatingSystemVersion {
  int majorVersion = 0;
  int minorVersion = 0;
  int patchVersion = 0;

  /// "15", "14.8" or "15.4.1"; a missing part is 0, and reading stops at the first part that is
  /// no number ("15.x" is 15.0.0, "" is 0.0.0).
  static OperatingSystemVersion parse(std::string_view text);
  auto operator<=>(const OperatingSystemVersion&) const = default;
};

/// Facts about the running process and its system, for the checks the phone's code makes with
/// `#available`. Reads the current Environment on each call, so a test that changes the device's
/// system version mid-run sees the other branch at once.
class ProcessInfo {
 public:
  static const ProcessInfo& processInfo();

  /// The device's `systemVersion`.
  OperatingSystemVersion operatingSystemVersion() const;
  bool isOperatingSystemAtLeast(OperatingSystemVersion version) const;
  /// Seconds the clock has run (its uptime), like `CACurrentMediaTime()`.
  TimeInterval systemUptime() const;
};
