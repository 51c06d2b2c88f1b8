#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

/// `date` + the current zone's offset from GMT at that date, added with the current calendar;
/// the current date when the calendar cannot add it. Countdowns take every "now" through it.
Date shiftedToLocalTime(Date date);

/// ("dd/MM/yyyy", "HH:mm:ss") of `date` in the current zone, POSIX locale.
std::pair<std::string, std::string> dayAndTimeTexts(Date date);

/// The date of a whole "yyyyMMddHHmmss" text read in UTC; nothing for anything else.
std::optional<Date> parseUtcTimestamp(std::string_view text);

/// ("dd/MM/yyyy", "HH:mm:ss") in the current zone of a service timestamp, a UTC
/// "yyyyMMddHHmmss" text; nothing for none or a text of any other form. The parsed date is the
/// moment itself, formatted in the zone once: never through `shiftedToLocalTime` as well.
std::optional<std::pair<std::string, std::string>> serviceTimestampTexts(std::optional<std::string_view> utc);

/// `date` written with `format` in UTC, POSIX locale.
std::string utcString(Date date, std::string_view format);
/// `date` written with `format` in the device's time zone, locale "en_US_POSIX".
std::string localString(Date date, std::string_view format);

/// The date of `text` read whole with `format` in the current calendar and zone, POSIX locale;
/// nothing on a mismatch.
std::optional<Date> parseDate(std::string_view text, std::string_view format);
