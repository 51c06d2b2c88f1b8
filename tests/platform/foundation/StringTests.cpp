/*
 * Checks string functions that treat UTF-8 text as a sequence of user-visible characters.
 * Equality, hashing, search and replacement follow canonical equivalence, so composed and
 * decomposed spellings match unless the literal option is given. Three units of length occur side
 * by side: characters for counting and cutting, bytes for StringRange, and UTF-16 units for
 * NSRange. The constants below supply text for which these differ.
 */
#include "platform/foundation/String.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// "ố" composed, and the same letter as "o" + circumflex + acute.
const std::string composedO = "\xe1\xbb\x91";
const std::string decomposedO = "o\xcc\x82\xcc\x81";
// One character, two scalars, four UTF-16 units and eight bytes.
const std::string flagVN = "\xf0\x9f\x87\xbb\xf0\x9f\x87\xb3";  // two regional indicators
// Three emoji linked by two zero-width joiners: five scalars and 18 bytes, yet one character.
const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // ZWJ

TEST(StringTest, CountsAndCutsByGraphemeClusters) {
  auto env = Environment::make();
  // A carriage return with its line feed counts as one character. The last text has six ASCII
  // characters, the flag and x, which makes 8.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},     {"abc", 3},  {"S" + composedO, 2},     {"S" + decomposedO, 2},      {flagVN, 1},
      {family, 1}, {"\r\n", 1}, {"Nguy\xe1\xbb\x85n", 6}, {"12:34:" + flagVN + "x", 8}};
  for (const auto& [text, count] : cases) EXPECT_EQ(countCharacters(text), count) << text;

  // Four characters: a, ố, the flag and z. No cut may land inside the accent sequence or between
  // the two indicators.
  const std::string text = "a" + decomposedO + flagVN + "z";
  EXPECT_EQ(prefix(text, 2), "a" + decomposedO);
  EXPECT_EQ(suffix(text, 2), flagVN + "z");
  EXPECT_EQ(dropLast(text), "a" + decomposedO + flagVN);
  EXPECT_EQ(dropLast(text, 3), "a");
  EXPECT_EQ(dropFirst(text, 2), flagVN + "z");
  // Counts beyond the length are clamped: prefix and suffix return the whole text, dropLast
  // returns nothing.
  EXPECT_EQ(prefix(text, 10), text);
  EXPECT_EQ(suffix(text, 10), text);
  EXPECT_EQ(dropLast(text, 10), "");
  EXPECT_EQ(characters("a" + decomposedO), (std::vector<std::string>{"a", decomposedO}));
}

TEST(StringTest, CasesFullUnicodeTheSameInEveryLocale) {
  auto env = Environment::make();
  // Case mapping does not normalise, so decomposed text stays decomposed. It may change the
  // length, as ß becomes SS. The literals with ß are split because a hex escape would otherwise
  // swallow the following "e" as another digit.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      // text, upper, lower
      {composedO, "\xe1\xbb\x90", composedO},
      {decomposedO, "O\xcc\x82\xcc\x81", decomposedO},
      {"n\xe1\xbb\xaf", "N\xe1\xbb\xae", "n\xe1\xbb\xaf"},  // "nữ" / "NỮ"
      {"\xc4\x91\xc6\xb0\xe1\xbb\x9dng", "\xc4\x90\xc6\xaf\xe1\xbb\x9cNG", "\xc4\x91\xc6\xb0\xe1\xbb\x9dng"},
      {"i", "I", "i"},  // no Turkish dotted I
      {"stra\xc3\x9f"
       "e",
       "STRASSE",
       "stra\xc3\x9f"
       "e"},
      {"ABC-1", "ABC-1", "abc-1"}};
  for (const auto& [text, upper, lower] : cases) {
    EXPECT_EQ(uppercased(text), upper) << text;
    EXPECT_EQ(lowercased(text), lower) << text;
  }
  EXPECT_TRUE(canonicallyEqual(uppercased(decomposedO), uppercased(composedO)));
}

TEST(StringTest, EqualityAndHashingFollowCanonicalEquivalence) {
  auto env = Environment::make();
  // Plain std::string comparison looks at bytes, so the two spellings differ here.
  EXPECT_NE(composedO, decomposedO);
  EXPECT_TRUE(canonicallyEqual(composedO, decomposedO));
  // Strings that compare equal must hash equally, or the lookup in the unordered set below could
  // miss.
  EXPECT_EQ(canonicalHash(composedO), canonicalHash(decomposedO));
  EXPECT_FALSE(canonicallyEqual(composedO, "o"));
  EXPECT_FALSE(canonicallyEqual("\xe2\x84\xab", "A"));  // Angstrom sign only equals "Å"
  EXPECT_TRUE(canonicallyEqual("\xe2\x84\xab", "\xc3\x85"));
  EXPECT_EQ(precomposedStringWithCanonicalMapping(decomposedO), composedO);
  EXPECT_EQ(decomposedStringWithCanonicalMapping(composedO), decomposedO);

  std::unordered_set<std::string, CanonicalStringHash, CanonicalStringEqual> set{composedO};
  EXPECT_TRUE(set.contains(decomposedO));
  // A decomposed Á begins with a plain A and would come before Z if compared that way, so the
  // composed order is what counts.
  EXPECT_TRUE(canonicalLess("Z", "\xc3\x81"));  // "Á" after the plain letters
  // Neither spelling may sort before the other, since they count as equal.
  EXPECT_FALSE(canonicalLess(decomposedO, composedO));
  EXPECT_TRUE(hasPrefix(decomposedO + "ng", composedO));
  EXPECT_TRUE(hasSuffix("x" + composedO, decomposedO));
  EXPECT_FALSE(hasPrefix(decomposedO, "o"));  // not a whole character
}

TEST(StringTest, TrimsWhiteSpaceAndNewLines) {
  auto env = Environment::make();
  const std::string nbsp = "\xc2\xa0", ideographic = "\xe3\x80\x80", lineSep = "\xe2\x80\xa8";
  // The first set takes tabs, no-break and ideographic spaces but stops at line breaks, so "\t\n a
  // \r\n" loses only its tab. The line separator U+2028 counts as a newline. Spaces inside the
  // text stay.
  const std::tuple<std::string, std::string, std::string> cases[] = {// text, whitespaces, +newlines
                                                                     {"  a b  ", "a b", "a b"},
                                                                     {"\t\n a \r\n", "\n a \r\n", "a"},
                                                                     {nbsp + ideographic + "x" + nbsp, "x", "x"},
                                                                     {lineSep + "x", lineSep + "x", "x"},
                                                                     {" \n ", "\n", ""},
                                                                     {"", "", ""}};
  for (const auto& [text, spaces, all] : cases) {
    EXPECT_EQ(trimmingCharacters(text, CharacterSet::whitespaces()), spaces) << text;
    EXPECT_EQ(trimmingCharacters(text, CharacterSet::whitespacesAndNewlines()), all) << text;
  }
}

TEST(StringTest, SearchesWithTheComparisonOptions) {
  auto env = Environment::make();
  using O = StringCompareOptions;
  // Byte offsets: H 0, ồ 1 to 3, space 4, C 5, h 6, í 7 and 8, space 9, Minh 10 to 13.
  const std::string text = "H\xe1\xbb\x93 Ch\xc3\xad Minh";  // "Hồ Chí Minh"
  struct Case {
    std::string target;
    O options;
    // Byte offsets with the end excluded: "Chí" is 5 to 9 because í takes two bytes. nullopt means
    // no match.
    std::optional<StringRange> found;
  };
  // Without diacritics "ho" matches "Hồ" and the range still covers all four bytes. Anchored tests
  // only the start of the text, or only the end when combined with backwards. An empty target is
  // never found.
  const Case cases[] = {{"Ch\xc3\xad", O::none, StringRange{5, 9}},
                        {"ch\xc3\xad", O::none, std::nullopt},
                        {"ch\xc3\xad", O::caseInsensitive, StringRange{5, 9}},
                        {"Chi", O::none, std::nullopt},
                        {"chi", O::caseInsensitive | O::diacriticInsensitive, StringRange{5, 9}},
                        {"ho", O::caseInsensitive | O::diacriticInsensitive, StringRange{0, 4}},
                        {"H", O::none, StringRange{0, 1}},
                        {"h", O::backwards, StringRange{13, 14}},
                        {"i", O::backwards | O::diacriticInsensitive, StringRange{11, 12}},
                        {"Minh", O::anchored, std::nullopt},
                        {"Minh", O::anchored | O::backwards, StringRange{10, 14}},
                        {"Ch\x69\xcc\x81", O::none, StringRange{5, 9}},  // decomposed í matches composed
                        {"Ch\x69\xcc\x81", O::literal, std::nullopt},
                        {"o", O::none, std::nullopt},  // half of "ồ" is no character
                        {"", O::none, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(range(text, c.target, c.options), c.found) << c.target << " " << static_cast<unsigned>(c.options);

  EXPECT_TRUE(localizedCaseInsensitiveContains(text, "MINH"));
  EXPECT_FALSE(localizedCaseInsensitiveContains(text, ""));
  EXPECT_EQ(compare("abc", "ABD", O::caseInsensitive), ComparisonResult::orderedAscending);
  EXPECT_EQ(compare(composedO, decomposedO), ComparisonResult::orderedSame);
  EXPECT_NE(compare(composedO, decomposedO, O::literal), ComparisonResult::orderedSame);
  // Folding lowers Đ to đ but keeps its stroke, which is no combining mark, while ồ loses both of
  // its marks.
  EXPECT_EQ(folding("\xc4\x90\xe1\xbb\x93ng Nai", O::caseInsensitive | O::diacriticInsensitive, "vi_VN"),
            "\xc4\x91ong nai");
}

TEST(StringTest, ReplacesAndSplits) {
  auto env = Environment::make();
  EXPECT_EQ(replacingOccurrences("TP. H\xe1\xbb\x93 TP.", "TP.", ""), " H\xe1\xbb\x93 ");
  // The target is decomposed and the text composed, yet the whole prefix is found and removed.
  EXPECT_EQ(replacingOccurrences("Th\xc3\xa0nh ph\xe1\xbb\x91 X", "Tha\xcc\x80nh pho\xcc\x82\xcc\x81 ", ""), "X");
  // Matches are taken from the left without overlap: the first two letters become b and the third
  // stays.
  EXPECT_EQ(replacingOccurrences("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replacingOccurrences("Aa", "a", "x"), "Ax");
  EXPECT_EQ(replacingOccurrences("a\\/b\\/c", "\\", "", StringCompareOptions::literal), "a/b/c");
  // An empty target changes nothing.
  EXPECT_EQ(replacingOccurrences("abc", "", "x"), "abc");

  // Empty pieces are kept, and empty text still gives one empty piece.
  EXPECT_EQ(components("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(components("", ","), (std::vector<std::string>{""}));
  // Splitting works on scalars, so the carriage return and the line feed separate on their own and
  // leave an empty piece between them.
  EXPECT_EQ(components("l1\r\nl2\nl3", CharacterSet::newlines()), (std::vector<std::string>{"l1", "", "l2", "l3"}));
}

TEST(StringTest, NumbersAndScalars) {
  auto env = Environment::make();
  // More than decimal digits count as numbers: fractions and Roman numeral characters do too. A
  // sign alone does not.
  const std::pair<std::string, bool> cases[] = {{"7", true},
                                                {"\xd9\xa3", true} /* Arabic-Indic three */,
                                                {"\xc2\xbd", true} /* ½ */,
                                                {"\xe2\x85\xa2", true} /* Roman III */,
                                                {"a", false},
                                                {"-", false},
                                                {"", false}};
  for (const auto& [character, number] : cases) EXPECT_EQ(isNumber(character), number) << character;

  // Letters shifted into regional indicators make a flag.
  std::u32string scalars;
  // V is 21 places after A, so it becomes 0x1F1E6 + 21 = 0x1F1FB, the first scalar of the flag.
  for (char32_t c : unicodeScalars("VN")) scalars.push_back(c - U'A' + 0x1F1E6);
  EXPECT_EQ(stringFromUnicodeScalars(scalars), flagVN);
  EXPECT_EQ(unicodeScalars(composedO), U"\u1ED1");
}

TEST(StringTest, ConvertsEncodingsStrictly) {
  auto env = Environment::make();
  using E = StringEncoding;
  EXPECT_EQ(stringFromData(dataFromString(composedO), E::utf8), composedO);
  // A lead byte without its continuation byte fails the whole conversion. The valid "a" before it
  // is not returned.
  EXPECT_EQ(stringFromData(Data{0x61, 0xC3}, E::utf8), std::nullopt);
  EXPECT_EQ(stringFromData(Data{0xED, 0xA0, 0x80}, E::utf8), std::nullopt);  // a surrogate
  EXPECT_EQ(stringFromData(Data{0xC0, 0x80}, E::utf8), std::nullopt);        // overlong
  EXPECT_EQ(stringFromData(Data{0x41, 0x7F}, E::ascii), "A\x7f");
  EXPECT_EQ(stringFromData(Data{0x41, 0x80}, E::ascii), std::nullopt);
  EXPECT_EQ(dataUsingEncoding("\xc3\xa9", E::ascii), std::nullopt);

  // A byte order mark sets the byte order and is dropped from the result. An odd number of bytes
  // fails, while no bytes at all give an empty string.
  const std::pair<Data, std::optional<std::string>> utf16Cases[] = {
      {{0x00, 0x41, 0x1E, 0xD1}, "A" + composedO},  // big-endian without a BOM
      {{0xFE, 0xFF, 0x00, 0x41}, "A"},
      {{0xFF, 0xFE, 0x41, 0x00, 0xD1, 0x1E}, "A" + composedO},
      {{0xD8, 0x3C, 0xDD, 0xFB, 0xD8, 0x3C, 0xDD, 0xF3}, flagVN},
      {{0x00}, std::nullopt},
      {{0xD8, 0x3C, 0x00, 0x41}, std::nullopt},  // unpaired surrogate
      {{0x00, 0x41, 0xD8, 0x3C}, std::nullopt},  // a high surrogate last
      {{0xFF, 0xFE, 0x00, 0xDC}, std::nullopt},  // a low surrogate alone, little-endian
      {{}, ""}};
  for (const auto& [bytes, expected] : utf16Cases) EXPECT_EQ(stringFromData(bytes, E::utf16), expected);
  // Writing puts a mark first and then little-endian units. The mark is needed on the way back,
  // since unmarked data is read as big-endian.
  EXPECT_EQ(dataUsingEncoding("A", E::utf16), (Data{0xFF, 0xFE, 0x41, 0x00}));
  EXPECT_EQ(dataUsingEncoding("A", E::utf16BigEndian), (Data{0x00, 0x41}));
  EXPECT_EQ(stringFromData(*dataUsingEncoding(family, E::utf16), E::utf16), family);
}

TEST(StringTest, NSRangesCountUTF16Units) {
  auto env = Environment::make();
  // Unit offsets: a 0, flag 1 to 4, ố 5, b 6. In bytes the text is 1 + 8 + 3 + 1 = 13 long.
  const std::string text = "a" + flagVN + composedO + "b";  // UTF-16: 1 + 4 + 1 + 1
  EXPECT_EQ(utf16Count(text), 7u);
  EXPECT_EQ(utf16(text).size(), 7u);
  EXPECT_EQ(stringFromUTF16(utf16(text)), text);
  // Byte offsets of UTF-16 offsets: flagVN is two 4-byte scalars, composedO three bytes.
  const std::pair<size_t, size_t> offsets[] = {{0, 0}, {1, 1}, {2, 5}, {3, 5}, {5, 9}, {6, 12}, {7, 13}, {99, 13}};
  // An offset inside a surrogate pair moves to the end of that scalar, so 2 gives byte 5 just as 3
  // does. Offsets past the end are clamped to 13.
  for (auto [units, bytes] : offsets) EXPECT_EQ(utf8Offset(text, units), bytes) << units;

  auto found = range(text, composedO);
  ASSERT_TRUE(found);
  // The search returns bytes 9 to 12, which convert to one unit at offset 5.
  EXPECT_EQ(nsRange(*found, text), (NSRange{5, 1}));
  EXPECT_EQ(substring(text, NSRange{1, 4}), flagVN);
  EXPECT_EQ(substring(text, NSRange{6, 1}), "b");
  // An empty range exactly at the end is valid. Unlike utf8Offset, substring refuses anything
  // beyond it instead of clamping.
  EXPECT_EQ(substring(text, NSRange{7, 0}), "");
  EXPECT_EQ(substring(text, NSRange{2, 1}), std::nullopt);  // half a surrogate pair
  EXPECT_EQ(substring(text, NSRange{6, 2}), std::nullopt);  // past the end
  EXPECT_EQ(substring(text, NSRange{NSNotFound, 0}), std::nullopt);
  EXPECT_EQ(stringRange(NSRange{0, 7}, text), (StringRange{0, text.size()}));
  EXPECT_EQ(replacingCharacters(text, NSRange{1, 4}, "-"), "a-" + composedO + "b");
  // Replacing the empty range at the end appends.
  EXPECT_EQ(replacingCharacters(text, NSRange{7, 0}, "c"), text + "c");
  // Units 3 and 4 form the second indicator, so this range would cut a surrogate pair in half.
  EXPECT_EQ(replacingCharacters(text, NSRange{3, 1}, ""), std::nullopt);
}

}  // namespace
