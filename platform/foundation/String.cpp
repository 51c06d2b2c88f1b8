/*
 * Reads, compares, searches, edits and re-encodes text held as UTF-8 bytes. Byte-level walks go
 * through decodeScalar, which turns malformed input into U+FFFD and moves on, while cluster work
 * goes through graphemeBoundaries, whose byte offsets the slicing functions index directly.
 * Searches that are not plain byte searches cut the text into units, give each a folded UTF-16 key
 * and match the target's joined key against whole units, so results map back to byte offsets of
 * the original text. ICU supplies cluster rules, normalisation and casing. The only state kept
 * between calls is a break iterator for each thread.
 */
#include "platform/foundation/String.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
constexpr char32_t replacementCharacter = 0xFFFD;
}  // namespace

// Reads the lead byte for the length, then shifts in six bits from each continuation byte. E1 BB
// 91 starts as 1, becomes 0x7B and ends as U+1ED1. Loops over a text rely on `i` growing by at
// least one on each call, even for bad input.
char32_t decodeScalar(std::string_view s, size_t& i, bool* valid) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t length;
  char32_t scalar;
  if (c < 0x80) {
    ++i;
    return c;
  }
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they are
  // refused here along with stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF)
    length = 2, scalar = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, scalar = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, scalar = c & 0x07;
  else
    length = 0, scalar = 0;
  // The length is checked before the loop reads ahead, so a sequence cut short at the end of `s`
  // never reads past it.
  bool ok = length != 0 && i + length <= s.size();
  for (size_t k = 1; ok && k < length; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) ok = false;
    scalar = (scalar << 6) | (b & 0x3F);
  }
  // Two-byte forms need no overlong check, since a lead of C2 already gives at least 0x80. E0 80
  // 80 fails here as 0, and ED A0 80 as the surrogate 0xD800.
  if (ok && ((length == 3 && scalar < 0x800) || (length == 4 && (scalar < 0x10000 || scalar > 0x10FFFF)) ||
             (scalar >= 0xD800 && scalar <= 0xDFFF)))
    ok = false;
  if (!ok) {
    // The flag is only ever cleared, so the caller sets it to true first and may pass the same one
    // through a whole loop.
    if (valid) *valid = false;
    // One byte is skipped, not the claimed length, so a good character right after a broken lead
    // byte is still read. E1 BB at the end of a text gives two U+FFFD.
    ++i;
    return replacementCharacter;
  }
  i += length;
  return scalar;
}

void appendUTF8(std::string& out, char32_t c) {
  // Replacing first keeps the branches below from writing bytes that decodeScalar would refuse.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // The top four bits go into the lead byte and six into each of the others: U+1ED1 is written
    // as E1 BB 91.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string utf16FromBytes(std::span<const uint8_t> bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Testing `i + 1` drops an odd last byte and also copes with an empty span, where `size() - 1`
  // would wrap round.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]));
  return units;
}

namespace {

icu::UnicodeString toICU(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string fromICU(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Byte offsets of the grapheme-cluster boundaries of `s`, 0 and s.size() included.
std::vector<size_t> graphemeBoundaries(std::string_view s) {
  // The leading 0 is there even for an empty text, so callers can take `size() - 1` as the
  // character count without wrapping.
  std::vector<size_t> bounds{0};
  if (s.empty()) return bounds;
  // Made before the iterator so that it outlives it at thread exit.
  thread_local const icu::UnicodeString empty;
  // Creating an iterator is costly, so one is kept and reused. It is per thread because setText
  // and next change it.
  thread_local std::unique_ptr<icu::BreakIterator> iterator;
  UErrorCode status = U_ZERO_ERROR;
  if (!iterator) {
    // On failure the pointer is cleared, so this call falls back to scalars and the next one tries
    // again.
    iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) iterator.reset();
  }
  UText* text = nullptr;
  if (iterator) {
    status = U_ZERO_ERROR;
    // Opening the UTF-8 directly makes the iterator report byte offsets, which need no mapping
    // back from UTF-16.
    text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (U_SUCCESS(status)) iterator->setText(text, status);
  }
  if (!iterator || U_FAILURE(status)) {
    // Without ICU's rules each scalar is a character.
    if (text) utext_close(text);
    for (size_t i = 0; i < s.size();) {
      decodeScalar(s, i);
      bounds.push_back(i);
    }
    return bounds;
  }
  // The first boundary is 0, which `bounds` already holds, so collecting starts at next().
  iterator->first();
  for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next())
    bounds.push_back(static_cast<size_t>(b));
  // Leave no pointer into `s` behind in the cached iterator.
  iterator->setText(empty);
  utext_close(text);
  // Guarantees that the last cluster ends at the end of the text, which the slicing functions
  // count on.
  if (bounds.back() != s.size()) bounds.push_back(s.size());
  return bounds;
}

// The instance is a shared one owned by ICU, so callers must not delete it.
const icu::Normalizer2* normalizer(bool composed) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n =
      composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  return U_SUCCESS(status) ? n : nullptr;
}

icu::UnicodeString normalized(const icu::UnicodeString& u, bool composed) {
  const icu::Normalizer2* n = normalizer(composed);
  // When ICU cannot normalise, the text goes on unchanged, so callers get a usable string and no
  // error.
  if (!n) return u;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(u, status);
  return U_SUCCESS(status) ? out : u;
}

// The comparison key of a text under `options`: NFD unless literal, case folded, and stripped of
// non-spacing marks for diacritic-insensitive work.
std::u16string foldKey(std::string_view s, StringCompareOptions options) {
  const bool literal = hasOption(options, StringCompareOptions::literal);
  const bool caseless = hasOption(options, StringCompareOptions::caseInsensitive);
  const bool diacriticless = hasOption(options, StringCompareOptions::diacriticInsensitive);
  icu::UnicodeString u = toICU(s);
  // Stripping marks needs the decomposed form even under `literal`: U+00E9 shows its accent only
  // as U+0065 U+0301.
  if (!literal || diacriticless) u = normalized(u, false);
  if (caseless) {
    u.foldCase(U_FOLD_CASE_DEFAULT);
    // Case folding can leave text that is no longer decomposed, so it is normalised again before
    // marks are stripped or keys compared.
    if (!literal || diacriticless) u = normalized(u, false);
  }
  if (diacriticless) {
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < u.length();) {
      UChar32 c = u.char32At(i);
      // Only separate marks are dropped. A letter without a decomposition, such as U+0111 (đ),
      // stays as it is.
      if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
      i += U16_LENGTH(c);
    }
    u = stripped;
  }
  // The length is passed explicitly because getBuffer does not promise a terminating null.
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

// A text cut into the units a search may start and end on, with each unit's key.
struct SearchText {
  std::vector<size_t> bounds;  // bytes; bounds.size() == keys.size() + 1
  // A key can be empty: a unit made only of non-spacing marks loses everything under
  // diacriticInsensitive.
  std::vector<std::u16string> keys;
};

SearchText searchText(std::string_view s, StringCompareOptions options) {
  SearchText text;
  // Literal units are scalars, so a match may begin inside a cluster. Otherwise units are
  // clusters, which keeps "e" from matching the first part of a decomposed "é".
  if (hasOption(options, StringCompareOptions::literal)) {
    text.bounds.push_back(0);
    for (size_t i = 0; i < s.size();) {
      decodeScalar(s, i);
      text.bounds.push_back(i);
    }
  } else {
    text.bounds = graphemeBoundaries(s);
  }
  text.keys.reserve(text.bounds.size());
  // Each unit is folded on its own so that its key stays tied to its byte range. An empty text has
  // one bound and gets no keys.
  for (size_t k = 0; k + 1 < text.bounds.size(); ++k)
    text.keys.push_back(foldKey(s.substr(text.bounds[k], text.bounds[k + 1] - text.bounds[k]), options));
  return text;
}

// The target's own unit borders are dropped here: a match only needs whole units of the searched
// text to add up to this key.
std::u16string joinedKey(const SearchText& text) {
  std::u16string key;
  for (const auto& k : text.keys) key += k;
  return key;
}

// The end unit of a match of `needle` starting at unit `start`, if any.
std::optional<size_t> matchAt(const SearchText& hay, size_t start, const std::u16string& needle) {
  // A unit with an empty key may sit inside a match but not start one, or the range would take in
  // a stray mark before the real text.
  if (hay.keys[start].empty()) return std::nullopt;
  std::u16string_view rest = needle;
  for (size_t j = start; j < hay.keys.size(); ++j) {
    const auto& key = hay.keys[j];
    // The whole key must fit, so no match ends inside a unit. Without case, "Straße" has the keys
    // s, t, r, a, ss, e: "SS" matches the fifth unit, bytes 4 to 6, while "s" does not match
    // there.
    if (!rest.starts_with(key)) return std::nullopt;
    rest.remove_prefix(key.size());
    if (rest.empty()) return j + 1;
  }
  return std::nullopt;
}

// Raw bytes can stand in for keys only when nothing is normalised, folded or stripped. Direction
// and anchoring do not matter, as searchBytes handles both.
bool plainBytes(StringCompareOptions options) {
  return hasOption(options, StringCompareOptions::literal) &&
         !hasOption(options, StringCompareOptions::caseInsensitive) &&
         !hasOption(options, StringCompareOptions::diacriticInsensitive);
}

std::optional<StringRange> searchUnits(const SearchText& hay, const std::u16string& needle, size_t firstUnit,
                                       StringCompareOptions options) {
  // The key can be empty although the target was not, when the target held nothing but stripped
  // marks.
  if (needle.empty()) return std::nullopt;
  const size_t units = hay.keys.size();
  const bool backwards = hasOption(options, StringCompareOptions::backwards);
  const bool anchored = hasOption(options, StringCompareOptions::anchored);
  if (!backwards) {
    for (size_t i = firstUnit; i < units; ++i) {
      if (auto end = matchAt(hay, i, needle)) return StringRange{hay.bounds[i], hay.bounds[*end]};
      if (anchored) break;
    }
    return std::nullopt;
  }
  // The test compares before it decrements, so unit 0 is tried when `firstUnit` is 0, and a text
  // without units ends the loop at once.
  for (size_t i = units; i-- > firstUnit;) {
    auto end = matchAt(hay, i, needle);
    // Anchored backwards, a match that ends too early does not end the search: a start further
    // left may still reach the last unit.
    if (end && (!anchored || *end == units)) return StringRange{hay.bounds[i], hay.bounds[*end]};
  }
  return std::nullopt;
}

std::optional<StringRange> searchBytes(std::string_view s, std::string_view target, size_t from,
                                       StringCompareOptions options) {
  // The size check also keeps the subtraction below from wrapping.
  if (target.empty() || target.size() > s.size()) return std::nullopt;
  const bool backwards = hasOption(options, StringCompareOptions::backwards);
  const bool anchored = hasOption(options, StringCompareOptions::anchored);
  size_t at;
  if (anchored) {
    // `from` counts only for forward searches and must not exceed s.size(), or substr throws.
    at = backwards ? s.size() - target.size() : from;
    if (s.substr(at, target.size()) != target) return std::nullopt;
  } else {
    at = backwards ? s.rfind(target) : s.find(target, from);
    if (at == std::string_view::npos) return std::nullopt;
  }
  return StringRange{at, at + target.size()};
}

void appendUTF16(std::u16string& out, char32_t c) {
  // Splits the value above 0x10000 into two ten-bit halves: U+1F600 leaves 0xF600, which gives
  // D83D and DE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

size_t utf16Length(char32_t c) { return c >= 0x10000 ? 2 : 1; }

}  // namespace

// Boundaries are one more than characters: "e" followed by U+0301 has the bounds 0 and 3, so it
// counts as one.
size_t countCharacters(std::string_view s) { return graphemeBoundaries(s).size() - 1; }

std::vector<std::string> characters(std::string_view s) {
  auto bounds = graphemeBoundaries(s);
  std::vector<std::string> out;
  out.reserve(bounds.size() - 1);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) out.emplace_back(s.substr(bounds[k], bounds[k + 1] - bounds[k]));
  return out;
}

// Clamping `n` to the character count keeps the index in range: for "abc" and 5 it picks the bound
// 3, the whole text.
std::string prefix(std::string_view s, size_t n) {
  auto bounds = graphemeBoundaries(s);
  return std::string(s.substr(0, bounds[std::min(n, bounds.size() - 1)]));
}

// Counts back from the final bound, so an `n` of 0 starts at s.size() and gives an empty string.
std::string suffix(std::string_view s, size_t n) {
  auto bounds = graphemeBoundaries(s);
  size_t count = bounds.size() - 1;
  return std::string(s.substr(bounds[count - std::min(n, count)]));
}

std::string dropFirst(std::string_view s, size_t n) {
  auto bounds = graphemeBoundaries(s);
  return std::string(s.substr(bounds[std::min(n, bounds.size() - 1)]));
}

std::string dropLast(std::string_view s, size_t n) {
  auto bounds = graphemeBoundaries(s);
  size_t count = bounds.size() - 1;
  return std::string(s.substr(0, bounds[count - std::min(n, count)]));
}

// Goes by the Unicode numeric type and not the general category, so ideographs with a numeric
// value, such as U+4E00, pass too.
bool isNumber(char32_t scalar) {
  return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isNumber(std::string_view character) {
  if (character.empty()) return false;
  size_t i = 0;
  return isNumber(decodeScalar(character, i));
}

std::u32string unicodeScalars(std::string_view s) {
  std::u32string out;
  // A scalar takes at least one byte, so the byte count is enough room for the result.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(decodeScalar(s, i));
  return out;
}

std::string stringFromUnicodeScalars(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) appendUTF8(out, c);
  return out;
}

std::string stringFromUnicodeScalar(char32_t scalar) {
  std::string out;
  appendUTF8(out, scalar);
  return out;
}

// The root locale is named because ICU would otherwise use the default one, and a Turkish default
// would turn "i" into "İ".
std::string uppercased(std::string_view s) { return fromICU(toICU(s).toUpper(icu::Locale::getRoot())); }

std::string lowercased(std::string_view s) { return fromICU(toICU(s).toLower(icu::Locale::getRoot())); }

// One forward pass: `start` is fixed at the first scalar outside the set and `end` moves past each
// later one. With spaces trimmed, "  a b " gives start 2 and end 5, so the inner space stays.
std::string trimmingCharacters(std::string_view s, const CharacterSet& set) {
  size_t start = 0;
  size_t end = 0;
  bool seen = false;
  for (size_t i = 0; i < s.size();) {
    size_t at = i;
    char32_t c = decodeScalar(s, i);
    if (set.contains(c)) continue;
    if (!seen) start = at, seen = true;
    end = i;
  }
  if (!seen) return {};
  return std::string(s.substr(start, end - start));
}

std::string precomposedStringWithCanonicalMapping(std::string_view s) { return fromICU(normalized(toICU(s), true)); }

std::string decomposedStringWithCanonicalMapping(std::string_view s) { return fromICU(normalized(toICU(s), false)); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Identical bytes are equal without normalising, which spares the common case two conversions.
  if (a == b) return true;
  return precomposedStringWithCanonicalMapping(a) == precomposedStringWithCanonicalMapping(b);
}

// Hashes the same NFC form that canonicallyEqual compares. The two must change together, or equal
// keys would land in different buckets of a hash table.
size_t canonicalHash(std::string_view s) { return std::hash<std::string>{}(precomposedStringWithCanonicalMapping(s)); }

// Equivalent texts have the same NFC form, so neither is less than the other, which keeps this
// order in step with canonicallyEqual.
bool canonicalLess(std::string_view a, std::string_view b) {
  // UTF-8 byte order is code-point order.
  return precomposedStringWithCanonicalMapping(a) < precomposedStringWithCanonicalMapping(b);
}

ComparisonResult compare(std::string_view a, std::string_view b, StringCompareOptions options) {
  int order;
  if (plainBytes(options)) {
    order = a.compare(b);
  } else {
    // Keys go back to scalars because UTF-16 units sort differently: U+1F600 begins with the unit
    // D83D and would come before U+FF5E.
    auto ka = unicodeScalars(stringFromUTF16(foldKey(a, options)));
    auto kb = unicodeScalars(stringFromUTF16(foldKey(b, options)));
    order = ka.compare(kb);
  }
  if (order < 0) return ComparisonResult::orderedAscending;
  if (order > 0) return ComparisonResult::orderedDescending;
  return ComparisonResult::orderedSame;
}

ComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b) {
  return compare(a, b, StringCompareOptions::caseInsensitive);
}

std::optional<StringRange> range(std::string_view s, std::string_view target, StringCompareOptions options) {
  if (target.empty() || s.empty()) return std::nullopt;
  if (plainBytes(options)) return searchBytes(s, target, 0, options);
  auto hay = searchText(s, options);
  // The target is keyed with the same options as the text, since keys made differently would not
  // be comparable.
  return searchUnits(hay, joinedKey(searchText(target, options)), 0, options);
}

bool contains(std::string_view s, std::string_view target, StringCompareOptions options) {
  return range(s, target, options).has_value();
}

bool localizedCaseInsensitiveContains(std::string_view s, std::string_view target) {
  return contains(s, target, StringCompareOptions::caseInsensitive);
}

// Cuts as many characters from `s` as the prefix has and compares those, so "e" is no prefix of a
// decomposed "é". An empty prefix is accepted, whereas contains refuses an empty target.
bool hasPrefix(std::string_view s, std::string_view prefixText) {
  if (prefixText.empty()) return true;
  return canonicallyEqual(prefix(s, countCharacters(prefixText)), prefixText);
}

bool hasSuffix(std::string_view s, std::string_view suffixText) {
  if (suffixText.empty()) return true;
  return canonicallyEqual(suffix(s, countCharacters(suffixText)), suffixText);
}

std::string folding(std::string_view s, StringCompareOptions options, std::string_view) {
  std::string out;
  const bool caseless = hasOption(options, StringCompareOptions::caseInsensitive);
  const bool diacriticless = hasOption(options, StringCompareOptions::diacriticInsensitive);
  // With neither option the bytes come back untouched; otherwise the result is in NFC, even where
  // nothing was removed.
  if (!caseless && !diacriticless) return std::string(s);
  icu::UnicodeString u = toICU(s);
  if (diacriticless) {
    icu::UnicodeString stripped;
    u = normalized(u, false);
    for (int32_t i = 0; i < u.length();) {
      UChar32 c = u.char32At(i);
      if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
      i += U16_LENGTH(c);
    }
    u = stripped;
  }
  // This lowercases and does not case-fold as foldKey does, so "ß" stays "ß" here but becomes "ss"
  // in a search key.
  if (caseless) u.toLower(icu::Locale::getRoot());
  return fromICU(normalized(u, true));
}

std::string replacingOccurrences(std::string_view s, std::string_view target, std::string_view replacement,
                                 StringCompareOptions options) {
  if (target.empty() || s.empty()) return std::string(s);
  // The loops below walk from start to end and copy the text between matches, so a backwards
  // search would break their order.
  const auto forward = static_cast<StringCompareOptions>(static_cast<unsigned>(options) &
                                                         ~static_cast<unsigned>(StringCompareOptions::backwards));
  std::string out;
  // The bytes of `s` before this offset are already in `out`, either copied or replaced.
  size_t copied = 0;
  if (plainBytes(options)) {
    size_t from = 0;
    while (auto found = searchBytes(s, target, from, forward)) {
      out.append(s.substr(copied, found->lowerBound - copied));
      out.append(replacement);
      // Going on after the match keeps matches from overlapping and the loop moving: replacing
      // "aa" in "aaa" with "b" gives "ba".
      copied = from = found->upperBound;
      // An anchored search would match again right at the new position, so only the first hit is
      // replaced.
      if (hasOption(options, StringCompareOptions::anchored)) break;
    }
  } else {
    // The keys are built once and serve each later search, which only moves the starting unit.
    auto hay = searchText(s, forward);
    auto needle = joinedKey(searchText(target, forward));
    size_t unit = 0;
    while (auto found = searchUnits(hay, needle, unit, forward)) {
      out.append(s.substr(copied, found->lowerBound - copied));
      out.append(replacement);
      copied = found->upperBound;
      // Turns the byte offset back into a unit index. The offset came from `bounds`, so the lookup
      // finds it exactly.
      unit = static_cast<size_t>(std::lower_bound(hay.bounds.begin(), hay.bounds.end(), copied) - hay.bounds.begin());
      if (hasOption(options, StringCompareOptions::anchored)) break;
    }
  }
  out.append(s.substr(copied));
  return out;
}

std::vector<std::string> components(std::string_view s, std::string_view separator) {
  std::vector<std::string> out;
  if (separator.empty()) return {std::string(s)};
  size_t start = 0;
  // Each separator closes a piece, and the rest is added after the loop, so "a,,b" gives "a", "",
  // "b" and a lone "," gives two empty pieces.
  for (size_t at = s.find(separator); at != std::string_view::npos; at = s.find(separator, start)) {
    out.emplace_back(s.substr(start, at - start));
    start = at + separator.size();
  }
  out.emplace_back(s.substr(start));
  return out;
}

std::vector<std::string> components(std::string_view s, const CharacterSet& set) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    size_t at = i;
    if (set.contains(decodeScalar(s, i))) {
      out.emplace_back(s.substr(start, at - start));
      start = i;
    }
  }
  // Added even when empty, so there is one more piece than separators, and an empty text gives one
  // empty piece.
  out.emplace_back(s.substr(start));
  return out;
}

bool isValidUTF8(std::string_view s) {
  bool valid = true;
  for (size_t i = 0; i < s.size() && valid;) decodeScalar(s, i, &valid);
  return valid;
}

std::optional<std::string> stringFromData(const Data& data, StringEncoding encoding) {
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  switch (encoding) {
    case StringEncoding::utf8:
      if (!isValidUTF8(bytes)) return std::nullopt;
      return std::string(bytes);
    case StringEncoding::ascii:
      for (uint8_t b : data)
        if (b >= 0x80) return std::nullopt;
      return std::string(bytes);
    case StringEncoding::isoLatin1: {
      std::string out;
      // Latin-1 byte values are the code points themselves: E9 becomes U+00E9, written as C3 A9.
      for (uint8_t b : data) appendUTF8(out, b);
      return out;
    }
    case StringEncoding::utf16:
    case StringEncoding::utf16BigEndian:
    case StringEncoding::utf16LittleEndian: {
      if (data.size() % 2 != 0) return std::nullopt;
      bool big = encoding != StringEncoding::utf16LittleEndian;
      size_t start = 0;
      // Only plain utf16 consumes a byte-order mark; with a stated byte order it stays in the text
      // as U+FEFF. FF FE 41 00 skips two bytes, switches to little-endian and gives "A".
      if (encoding == StringEncoding::utf16 && data.size() >= 2) {
        if (data[0] == 0xFE && data[1] == 0xFF)
          start = 2, big = true;
        else if (data[0] == 0xFF && data[1] == 0xFE)
          start = 2, big = false;
      }
      std::u16string units = utf16FromBytes(std::span(data).subspan(start), big);
      // Strict, unlike stringFromUTF16: an unpaired surrogate makes it no UTF-16 at all.
      for (size_t i = 0; i < units.size(); ++i) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (low || (high && (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)))
          return std::nullopt;
        // Steps over the low half just checked, which would otherwise be refused as unpaired on
        // the next turn.
        if (high) ++i;
      }
      return stringFromUTF16(units);
    }
  }
  return std::nullopt;
}

std::optional<Data> dataUsingEncoding(std::string_view s, StringEncoding encoding) {
  switch (encoding) {
    case StringEncoding::utf8: return Data(s.begin(), s.end());
    case StringEncoding::ascii:
      for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      return Data(s.begin(), s.end());
    case StringEncoding::isoLatin1: {
      Data out;
      // Checked scalar by scalar without composing first: U+00E9 is written as E9, but "e" with
      // U+0301 fails.
      for (char32_t c : unicodeScalars(s)) {
        if (c > 0xFF) return std::nullopt;
        out.push_back(static_cast<uint8_t>(c));
      }
      return out;
    }
    case StringEncoding::utf16:
    case StringEncoding::utf16BigEndian:
    case StringEncoding::utf16LittleEndian: {
      Data out;
      bool big = encoding == StringEncoding::utf16BigEndian;
      // `big` is false for this encoding, so the units follow in the order the mark announces: "A"
      // becomes FF FE 41 00.
      if (encoding == StringEncoding::utf16) out = {0xFF, 0xFE};
      for (char16_t unit : utf16(s)) {
        auto high = static_cast<uint8_t>(unit >> 8);
        auto low = static_cast<uint8_t>(unit & 0xFF);
        out.push_back(big ? high : low);
        out.push_back(big ? low : high);
      }
      return out;
    }
  }
  return std::nullopt;
}

std::u16string utf16(std::string_view s) {
  std::u16string out;
  // UTF-8 never uses fewer bytes than UTF-16 uses units, so this is enough room.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) appendUTF16(out, decodeScalar(s, i));
  return out;
}

std::string stringFromUTF16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Undoes the split in appendUTF16: D83D DE00 gives 0xF400 plus 0x200 plus 0x10000, which is
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = replacementCharacter;
    }
    appendUTF8(out, c);
  }
  return out;
}

size_t utf16Count(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();) count += utf16Length(decodeScalar(s, i));
  return count;
}

size_t utf8Offset(std::string_view s, size_t units) {
  size_t i = 0;
  // The count can jump past `units` on a pair. In "a😀b", 2 units stop at byte 5, after the whole
  // emoji.
  for (size_t count = 0; i < s.size() && count < units;) count += utf16Length(decodeScalar(s, i));
  return i;
}

NSRange nsRange(const StringRange& range, std::string_view s) {
  // Clamping the lower bound first gives std::clamp a valid interval, so a reversed or overlong
  // range shrinks to what `s` holds.
  size_t lower = std::min(range.lowerBound, s.size());
  size_t upper = std::clamp(range.upperBound, lower, s.size());
  // Both bounds should lie between scalars: the bytes of a cut one are read as malformed and
  // counted one unit each.
  size_t location = utf16Count(s.substr(0, lower));
  return NSRange{location, utf16Count(s.substr(lower, upper - lower))};
}

std::optional<StringRange> stringRange(const NSRange& range, std::string_view s) {
  // The second test keeps the sum below from overflowing.
  if (range.location == NSNotFound || range.location > SIZE_MAX - range.length) return std::nullopt;
  const size_t wantLower = range.location;
  const size_t wantUpper = range.location + range.length;
  std::optional<size_t> lower, upper;
  size_t units = 0;
  size_t i = 0;
  while (true) {
    // The bounds are tested before the end of the text is, so an empty range right at the end is
    // found. In "a😀" the reachable offsets are 0, 1 and 3: location 1 with length 2 gives bytes 1
    // to 5, while location 2 is never hit and gives nothing.
    if (units == wantLower && !lower) lower = i;
    if (units == wantUpper) {
      upper = i;
      break;
    }
    if (i >= s.size() || units > wantUpper) break;
    units += utf16Length(decodeScalar(s, i));
  }
  if (!lower || !upper) return std::nullopt;
  return StringRange{*lower, *upper};
}

std::optional<std::string> substring(std::string_view s, const NSRange& range) {
  auto bytes = stringRange(range, s);
  if (!bytes) return std::nullopt;
  return std::string(s.substr(bytes->lowerBound, bytes->size()));
}

std::optional<std::string> replacingCharacters(std::string_view s, const NSRange& range, std::string_view replacement) {
  auto bytes = stringRange(range, s);
  // A range that does not fit gives nothing, not the unchanged text, so the caller can tell a
  // refused edit from one without effect.
  if (!bytes) return std::nullopt;
  std::string out(s.substr(0, bytes->lowerBound));
  out.append(replacement);
  out.append(s.substr(bytes->upperBound));
  return out;
}
