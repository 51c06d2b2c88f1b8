#include "KORVANE_PELLIX/registration/capture/RegistrationDates.h"

#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "platform/foundation/String.h"

#include <cstdio>

namespace {

void printLine(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

bool isDate(std::string_view text, std::string_view format) { return parseDate(text, format).has_value(); }

std::string convertDate(std::string_view fromFormat, std::string_view toFormat, std::string_view string) {
  auto date = parseDate(string, fromFormat);
  return date ? localString(*date, toFormat) : std::string();
}

std::string dateConvertFromYearToDate(std::string_view fromFormat, std::string_view toFormat, std::string_view string) {
  if (!isDate(string, fromFormat)) {
    printLine("current format not valid with this string");
    return {};
  }
  auto date = parseDate(string, fromFormat);
  if (!date) {
    printLine("dateConvertFromYearToDate string to date failed");
    return {};
  }
  return replacingOccurrences(localString(*date, toFormat), "/", "-");
}

std::string normalizeBirthDate(std::string_view text) {
  // The phone's formatter reads "1" for "dd", so that the dashed reading reprints a single-digit
  // day or month with two; ours takes "dd" as two digits, so the readings say "d" and "M".
  if (auto slashed = convertDate("d/M/yyyy", "dd-MM-yyyy", text); !slashed.empty()) return slashed;
  return convertDate("d-M-yyyy", "dd-MM-yyyy", text);
}
