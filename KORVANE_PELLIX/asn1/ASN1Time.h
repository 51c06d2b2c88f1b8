#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

/// Fixed-pattern reading of the ASN.1 time types, as the en_US_POSIX locale reads them: numeric
/// fields of their pattern's width (yy yyyy MM dd HH mm ss), punctuation literals, and Z the zone
/// designator of the text ("Z", +0700 or +07:00). The whole text must match. Kept apart from
/// DateFormatter because every certificate decode reads two of them.
namespace asn1time {

/// Two-digit years fall in 1950-2049, the window certificates use.
std::optional<Date> parse(std::string_view text, std::string_view pattern);
/// "yyyy-MM-dd HH:mm:ss +0000".
std::string utcDescription(Date date);

}  // namespace asn1time
