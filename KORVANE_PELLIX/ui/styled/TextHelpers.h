#pragma once

#include <string>
#include <string_view>

/// The caption naming the day of a handwritten signature, upper-cased: the day label, ": " and
/// today's date as "dd MMMM yyyy" in "en_US_POSIX" ("SIGNED ON DAY: 05 MARCH 2026"). Today comes
/// from the Environment's clock, in the device's time zone.
std::string signatureDateTextEnglish();
/// The Vietnamese form: the day label, a blank and "dd MMMM,yyyy" in "vi_VN", upper-cased, then
/// every "," replaced by the year label between blanks (put in after the upper-casing, in the
/// case the lookup gives it). Callers take it when the language code is not "EN".
std::string signatureDateTextVietnamese();

/// Whether the whole of `text` has the form of an e-mail address: a local part, "@", a domain
/// and a final part of 2 to 64 letters.
bool isValidEmail(std::string_view text);
