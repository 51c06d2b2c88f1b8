/*
 * Represents each set as a predicate over one Unicode scalar. Predefined sets test ICU properties
 * or fixed code points, URL sets add their extra characters to a shared ASCII base, and explicit
 * lists are decoded from UTF-8 into a sorted vector. Combined sets wrap copies of their operands'
 * predicates, so each combination adds calls to a lookup.
 */
#include "platform/foundation/CharacterSet.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::string_view unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

bool inMask(char32_t c, uint32_t mask) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0; }

CharacterSet asciiSet(std::string_view extra) {
  std::string all(unreserved);
  all += extra;
  return CharacterSet::characters(all);
}

}  // namespace

CharacterSet CharacterSet::whitespaces() {
  // Tab has category Cc, not Zs, so it needs its own test.
  return CharacterSet([](char32_t c) { return c == U'\t' || inMask(c, U_GC_ZS_MASK); });
}

CharacterSet CharacterSet::newlines() {
  return CharacterSet([](char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; });
}

CharacterSet CharacterSet::whitespacesAndNewlines() {
  return CharacterSet([](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; });
}

CharacterSet CharacterSet::decimalDigits() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_ND_MASK); });
}

CharacterSet CharacterSet::letters() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_L_MASK | U_GC_M_MASK); });
}

CharacterSet CharacterSet::alphanumerics() {
  // N covers more than Nd: "²" is a member here but not of decimalDigits.
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK); });
}

CharacterSet CharacterSet::uppercaseLetters() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_LU_MASK | U_GC_LT_MASK); });
}

CharacterSet CharacterSet::lowercaseLetters() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_LL_MASK); });
}

CharacterSet CharacterSet::punctuationCharacters() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_P_MASK); });
}

CharacterSet CharacterSet::controlCharacters() {
  return CharacterSet([](char32_t c) { return inMask(c, U_GC_CC_MASK | U_GC_CF_MASK); });
}

CharacterSet CharacterSet::urlQueryAllowed() { return asciiSet("!$&'()*+,;=:@/?"); }
CharacterSet CharacterSet::urlFragmentAllowed() { return asciiSet("!$&'()*+,;=:@/?"); }
// Leaves out '?', which would start the query. No URL set holds '%', so a literal percent sign
// never counts as allowed.
CharacterSet CharacterSet::urlPathAllowed() { return asciiSet("!$&'()*+,=:@/"); }
CharacterSet CharacterSet::urlHostAllowed() { return asciiSet("!$&'()*+,;=:[]"); }
CharacterSet CharacterSet::urlUserAllowed() { return asciiSet("!$&'()*+,;="); }
CharacterSet CharacterSet::urlPasswordAllowed() { return asciiSet("!$&'()*+,;="); }

CharacterSet CharacterSet::characters(std::string_view characters) {
  std::vector<char32_t> scalars;
  size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(characters.data());
  while (i < characters.size()) {
    unsigned char c = p[i];
    // The lead byte gives the sequence length; 0 marks a stray continuation byte (0x80 to 0xBF).
    // Such a byte, or a lead whose sequence runs past the end, is dropped alone and decoding
    // resumes at the next byte.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > characters.size()) {
      ++i;
      continue;
    }
    // Strips the length bits from the lead byte, then appends six bits per following byte: C3 A9
    // gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    char32_t scalar = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) scalar = (scalar << 6) | (p[i + k] & 0x3F);
    scalars.push_back(scalar);
    i += length;
  }
  // binary_search needs ascending order; duplicates do no harm.
  std::sort(scalars.begin(), scalars.end());
  return CharacterSet(
      [scalars = std::move(scalars)](char32_t c) { return std::binary_search(scalars.begin(), scalars.end(), c); });
}

CharacterSet CharacterSet::inverted() const {
  // Captures a copy of the predicate, not this, so the result can outlive its source.
  return CharacterSet([test = test_](char32_t c) { return !test(c); });
}

CharacterSet CharacterSet::unioned(const CharacterSet& other) const {
  return CharacterSet([a = test_, b = other.test_](char32_t c) { return a(c) || b(c); });
}

CharacterSet CharacterSet::subtracting(const CharacterSet& other) const {
  return CharacterSet([a = test_, b = other.test_](char32_t c) { return a(c) && !b(c); });
}
