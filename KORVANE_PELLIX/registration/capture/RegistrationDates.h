#pragma once

#include <string>
#include <string_view>

// The forms a birth date takes on the photo road: "dd/MM/yyyy" or "dd-MM-yyyy" as read from a
// document, "dd-MM-yyyy" as the form shows it, "yyyy-MM-dd" as the service takes it. The fixed
// formats are read and written in the locale "en_US_POSIX" and the device's time zone, so the
// device's language never changes the digits that reach the service.

/// Whether `text` reads whole as a date of `format`.
bool isDate(std::string_view text, std::string_view format);
/// `string` read with `fromFormat` and written with `toFormat`; "" when it does not read.
std::string convertDate(std::string_view fromFormat, std::string_view toFormat, std::string_view string);
/// As `convertDate`, every "/" of the result written "-". What does not read is "" with a console
/// line: "current format not valid with this string".
std::string dateConvertFromYearToDate(std::string_view fromFormat, std::string_view toFormat, std::string_view string);
/// A birth date as read ("dd/MM/yyyy" or "dd-MM-yyyy") as the form shows it, "dd-MM-yyyy"; ""
/// for anything else.
std::string normalizeBirthDate(std::string_view text);
