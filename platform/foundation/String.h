#pragma once

#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Data.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The platform's string semantics over UTF-8 std::string. A "character" is an extended grapheme
// cluster; an index is a byte offset into the UTF-8 text; NSRange counts UTF-16 code units.
// Input that is not UTF-8 is read with each bad byte taken as U+FFFD.

// Characters
[[nodiscard]] size_t countCharacters(std::string_view s);
/// The grapheme clusters of `s`, in order.
[[nodiscard]] std::vector<std::string> characters(std::string_view s);
/// The first (last) `n` characters, all of them when there are fewer.
[[nodiscard]] std::string prefix(std::string_view s, size_t n);
[[nodiscard]] std::string suffix(std::string_view s, size_t n);
/// `s` without its first (last) `n` characters, empty when there are fewer.
[[nodiscard]] std::string dropFirst(std::string_view s, size_t n = 1);
[[nodiscard]] std::string dropLast(std::string_view s, size_t n = 1);
/// Whether the character (one grapheme cluster) starts with a scalar of Unicode type N*:
/// non-ASCII digits, fractions and Roman numerals count.
[[nodiscard]] bool isNumber(std::string_view character);
[[nodiscard]] bool isNumber(char32_t scalar);

// Unicode scalars
[[nodiscard]] std::u32string unicodeScalars(std::string_view s);
[[nodiscard]] std::string stringFromUnicodeScalars(std::u32string_view scalars);
/// A U+FFFD for a scalar that is not one (a surrogate or above U+10FFFF).
[[nodiscard]] std::string stringFromUnicodeScalar(char32_t scalar);

// Casing: full Unicode mappings ("ß" upper-cases to "SS"), the same in every locale.
[[nodiscard]] std::string uppercased(std::string_view s);
[[nodiscard]] std::string lowercased(std::string_view s);

// Trimming: removes the scalars of `set` at both ends.
[[nodiscard]] std::string trimmingCharacters(std::string_view s, const CharacterSet& set);

// Normalisation and equality by canonical equivalence (NFC "ố" equals NFD "ố").
[[nodiscard]] std::string precomposedStringWithCanonicalMapping(std::string_view s);  // NFC
[[nodiscard]] std::string decomposedStringWithCanonicalMapping(std::string_view s);   // NFD
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);
/// Equal for canonically equivalent texts.
[[nodiscard]] size_t canonicalHash(std::string_view s);
/// For std::unordered_map/set keyed by text with the platform's equality.
struct CanonicalStringHash {
  size_t operator()(std::string_view s) const { return canonicalHash(s); }
};
struct CanonicalStringEqual {
  bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};
/// Orders by the code points of the NFC forms (no locale collation): "Z" before "Á".
[[nodiscard]] bool canonicalLess(std::string_view a, std::string_view b);

// Comparison and search
enum class StringCompareOptions : unsigned {
  none = 0,
  caseInsensitive = 1u << 0,
  literal = 1u << 1,    // code unit by code unit, no canonical equivalence
  backwards = 1u << 2,  // search from the end
  anchored = 1u << 3,   // only at the start (with backwards: the end)
  diacriticInsensitive = 1u << 7,
};
constexpr StringCompareOptions operator|(StringCompareOptions a, StringCompareOptions b) {
  return static_cast<StringCompareOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(StringCompareOptions options, StringCompareOptions flag) {
  return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
}

enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

/// Byte offsets into the searched text.
struct StringRange {
  size_t lowerBound = 0;
  size_t upperBound = 0;
  size_t size() const { return upperBound - lowerBound; }
  bool operator==(const StringRange&) const = default;
};

/// Compares by scalars of the (folded) NFD forms; `literal` compares the bytes as they stand.
[[nodiscard]] ComparisonResult compare(std::string_view a, std::string_view b,
                                       StringCompareOptions options = StringCompareOptions::none);
[[nodiscard]] ComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b);

/// The first occurrence of `target` in `s` (the last with `backwards`), on character boundaries
/// unless `literal`. Nothing for an empty `target`.
[[nodiscard]] std::optional<StringRange> range(std::string_view s, std::string_view target,
                                               StringCompareOptions options = StringCompareOptions::none);
/// Whether `range(of:)` finds `target`: canonically equivalent forms match; empty never does.
[[nodiscard]] bool contains(std::string_view s, std::string_view target,
                            StringCompareOptions options = StringCompareOptions::none);
/// Case-insensitive `contains`; the locale does not change the result here.
[[nodiscard]] bool localizedCaseInsensitiveContains(std::string_view s, std::string_view target);
/// By characters, canonically equivalent forms matching: "ố" (NFD) has the prefix "ố" (NFC).
[[nodiscard]] bool hasPrefix(std::string_view s, std::string_view prefix);
[[nodiscard]] bool hasSuffix(std::string_view s, std::string_view suffix);
/// `s` with case (lower) and/or diacritics removed per `options`; `locale` is accepted for the
/// platform's signature and does not change the result.
[[nodiscard]] std::string folding(std::string_view s, StringCompareOptions options, std::string_view locale = {});

/// Every non-overlapping occurrence of `target`, found from the start, replaced by `replacement`.
/// Canonically equivalent forms match unless `literal`. An empty target changes nothing.
[[nodiscard]] std::string replacingOccurrences(std::string_view s, std::string_view target,
                                               std::string_view replacement,
                                               StringCompareOptions options = StringCompareOptions::none);

/// The pieces between occurrences of `separator` (literal), empty ones kept; an empty separator
/// gives `s` whole.
[[nodiscard]] std::vector<std::string> components(std::string_view s, std::string_view separator);
/// Split at every scalar of `set`: "a\r\nb" by newlines gives "a", "", "b".
[[nodiscard]] std::vector<std::string> components(std::string_view s, const CharacterSet& set);

// Encodings
enum class StringEncoding {
  utf8,
  ascii,
  utf16,              // reads big-endian unless a byte-order mark says otherwise; writes a BOM
  utf16BigEndian,     // no BOM
  utf16LittleEndian,  // no BOM
  isoLatin1,
};
/// The text in `data`, or nothing when it is not valid in `encoding` (strict UTF-8; ASCII fails
/// on a byte from 0x80; UTF-16 fails on an odd length or unpaired surrogate).
[[nodiscard]] std::optional<std::string> stringFromData(const Data& data, StringEncoding encoding);
/// The bytes of `s` in `encoding`; nothing when a character cannot be written in it.
/// `utf16` writes the little-endian byte-order mark FF FE and then little-endian units.
[[nodiscard]] std::optional<Data> dataUsingEncoding(std::string_view s, StringEncoding encoding);
[[nodiscard]] bool isValidUTF8(std::string_view s);
/// The scalar at byte `i` of `s`, with `i` moved past it. A malformed sequence (overlong, a
/// surrogate, past U+10FFFF, cut short) gives U+FFFD for its first byte alone and clears `*valid`.
/// `i` must be before the end.
char32_t decodeScalar(std::string_view s, size_t& i, bool* valid = nullptr);
/// Appends `scalar` as UTF-8; a surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUTF8(std::string& out, char32_t scalar);
/// The UTF-16 code units in `bytes`, two bytes a unit in the order given; an odd last byte is
/// left out (callers that must refuse it check the length).
[[nodiscard]] std::u16string utf16FromBytes(std::span<const uint8_t> bytes, bool bigEndian);

[[nodiscard]] std::u16string utf16(std::string_view s);
/// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string stringFromUTF16(std::u16string_view units);
/// The length in UTF-16 code units (NSString's length).
[[nodiscard]] size_t utf16Count(std::string_view s);
/// The byte offset in `s` of the UTF-16 offset `units`: the end when past it, and past the whole
/// scalar when it falls between the halves of a surrogate pair.
[[nodiscard]] size_t utf8Offset(std::string_view s, size_t units);

// NSRange: offsets in UTF-16 code units.
inline constexpr size_t NSNotFound = static_cast<size_t>(INT64_MAX);
struct NSRange {
  size_t location = 0;
  size_t length = 0;
  size_t upperBound() const { return location + length; }
  bool operator==(const NSRange&) const = default;
};
/// The UTF-16 range of a byte range of `s`.
[[nodiscard]] NSRange nsRange(const StringRange& range, std::string_view s);
/// The byte range of a UTF-16 range of `s`; nothing when it runs past the end or splits a
/// scalar (half of a surrogate pair).
[[nodiscard]] std::optional<StringRange> stringRange(const NSRange& range, std::string_view s);
/// The text of a UTF-16 range (NSString's substring(with:)), nothing when `stringRange` gives none.
[[nodiscard]] std::optional<std::string> substring(std::string_view s, const NSRange& range);
/// NSString's replacingCharacters(in:with:) (a text field's edit); nothing when `stringRange` gives none.
[[nodiscard]] std::optional<std::string> replacingCharacters(std::string_view s, const NSRange& range,
                                                             std::string_view replacement);
