/*
 * Gives zones whose identifier starts with "GMT" a fixed ICU offset, seconds times 1000 for
 * milliseconds, and looks up the others by identifier.
 */
#include "platform/foundation/ICUTimeZone.h"

#include <unicode/simpletz.h>
#include <unicode/unistr.h>

std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone) {
  const auto& id = zone.identifier();
  if (id.rfind("GMT", 0) == 0)
    return std::make_unique<icu::SimpleTimeZone>(zone.secondsFromGMT(Date(0)) * 1000, icu::UnicodeString::fromUTF8(id));
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}
