#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

/// Fixed-pattern date reading for the time types and receipt dates, as the en_US_POSIX locale
/// reads them: numeric fields of their pattern's width, 'quoted' and punctuation literals,
/// Z / ZZZZZ the zone designator of the text ("Z", +0700 or +07:00). The whole text must match.
namespace asn1time {

/// Two-digit years fall in 1950-2049, the window certificates use.
std::optional<Date> parse(std::string_view text, std::string_view pattern);
/// "yyyy-MM-dd HH:mm:ss +0000".
std::string utcDescription(Date date);

}  // namespace asn1time
