/*
 * Wraps ICU time zones, either looked up by identifier or built from a fixed offset. Both
 * factories fill an Impl and pass it to the private constructor, after which it is shared as
 * const. The queries hand ICU a date in milliseconds since 1970 and read offsets back in
 * milliseconds, while callers see seconds throughout.
 */
#include "platform/foundation/TimeZone.h"

#include "platform/foundation/Environment.h"

#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>

struct TimeZone::Impl {
  std::unique_ptr<icu::TimeZone> zone;
  // Set for zones built from an offset, so that equality knows when to compare offsets too.
  bool fixed = false;
};

namespace {

constexpr int maximumOffsetSeconds = 18 * 3600;

double icuMilliseconds(Date date) { return date.timeIntervalSince1970() * 1000.0; }

}  // namespace

TimeZone::TimeZone(std::string identifier, std::shared_ptr<const Impl> impl)
    : identifier_(std::move(identifier)), impl_(std::move(impl)) {}

std::optional<TimeZone> TimeZone::make(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  auto zone = std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
  if (!zone) return std::nullopt;
  icu::UnicodeString resolved;
  zone->getID(resolved);
  // ICU answers an unknown name with the "unknown" zone rather than failing.
  if (resolved == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return std::nullopt;
  auto impl = std::make_shared<Impl>();
  impl->zone = std::move(zone);
  return TimeZone(identifier, std::move(impl));
}

std::optional<TimeZone> TimeZone::fromSecondsFromGMT(int seconds) {
  // The limit also keeps seconds * 1000 within an int: 64,800,000 at most.
  if (std::abs(seconds) > maximumOffsetSeconds) return std::nullopt;
  std::string name = "GMT";
  if (seconds != 0) {
    // The name holds whole minutes only: -19800 gives 330 minutes and "GMT-0530". Odd seconds drop
    // out of the name but stay in the offset.
    int minutes = std::abs(seconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    name += text;
  }
  auto impl = std::make_shared<Impl>();
  impl->zone = std::make_unique<icu::SimpleTimeZone>(seconds * 1000, icu::UnicodeString::fromUTF8(name));
  impl->fixed = true;
  return TimeZone(name, std::move(impl));
}

TimeZone TimeZone::current() {
  if (auto zone = make(Environment::current().timeZoneIdentifier())) return *zone;
  // Zero is within the limit, so this fallback always holds a zone.
  return *fromSecondsFromGMT(0);
}

TimeZone TimeZone::utc() { return *make("UTC"); }

int TimeZone::secondsFromGMT(Date date) const {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // ICU reports the standard offset and the daylight part separately; 3,600,000 and 3,600,000 add
  // up to 7200 seconds.
  impl_->zone->getOffset(icuMilliseconds(date), /*local=*/false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  impl_->zone->getOffset(icuMilliseconds(date), /*local=*/false, raw, dst, status);
  return U_SUCCESS(status) && dst != 0;
}

bool TimeZone::operator==(const TimeZone& other) const {
  if (identifier_ != other.identifier_ || impl_->fixed != other.impl_->fixed) return false;
  // The name alone is not enough: offsets 3600 and 3630 are both called "GMT+0100".
  return !impl_->fixed || impl_->zone->getRawOffset() == other.impl_->zone->getRawOffset();
}
