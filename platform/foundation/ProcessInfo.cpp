/*
 * Answers questions about system version and uptime from the current Environment. The version text
 * is parsed anew on each query, then compared as numbers.
 */
#include "platform/foundation/ProcessInfo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <charconv>

OperatingSystemVersion OperatingSystemVersion::parse(std::string_view text) {
  OperatingSystemVersion version;
  int* parts[] = {&version.majorVersion, &version.minorVersion, &version.patchVersion};
  for (int* part : parts) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping here leaves this part and the later ones at 0: for "15.x", 15 is stored, then 'x'
    // fails to parse.
    if (error != std::errc() || value < 0) break;
    *part = value;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (text.empty() || text.front() != '.') break;
    text.remove_prefix(1);
  }
  return version;
}

const ProcessInfo& ProcessInfo::processInfo() {
  // Stateless: each call reads the current Environment.
  static const ProcessInfo info;
  return info;
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
  return OperatingSystemVersion::parse(Environment::current().device().systemVersion);
}

// The first differing part decides, numerically: 14.8 is not at least 14.10, because 8 is below
// 10.
bool ProcessInfo::isOperatingSystemAtLeast(OperatingSystemVersion version) const {
  return operatingSystemVersion() >= version;
}

TimeInterval ProcessInfo::systemUptime() const { return Environment::current().clock().uptime(); }
