/*
 * Trims the end of a string, either by whole Unicode scalars found in a set or by a single comma.
 */
#include "KORVANE_PELLIX/registration/entry/TextTrimming.h"

#include "platform/foundation/String.h"

std::string trimmingTrailingCharacters(const CharacterSet& set, std::string_view text) {
  std::u32string scalars = unicodeScalars(text);
  while (!scalars.empty() && set.contains(scalars.back())) scalars.pop_back();
  return stringFromUnicodeScalars(scalars);
}

std::string dropTrailingComma(std::string_view text) {
  // One comma goes at most: "a,," becomes "a,".
  if (!text.empty() && text.back() == ',') text.remove_suffix(1);
  return std::string(text);
}
