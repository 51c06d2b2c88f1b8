/*
 * Checks text matching through NSPredicate, which must cover the whole text, and through
 * NSRegularExpression, which searches inside it. The strings are UTF-8, but the expression takes
 * and returns ranges in UTF-16 units.
 */
#include "platform/foundation/Regex.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSPredicateTest, MatchesTheWholeText) {
  auto env = Environment::make();
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"[0-9]{6}", "123456", true},
      {"[0-9]{6}", "1234567", false},  // whole text, not a part of it
      {"[0-9]{6}", "a123456", false},
      {"^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}$", "A.B@C.VN", true},
      {"\\p{L}+", "Nguy\xe1\xbb\x85n", true},              // letters beyond ASCII
      {"...", "\xf0\x9f\x87\xbb\xf0\x9f\x87\xb3x", true},  // "." is one scalar: two for the flag
      {"(", "(", false}};                                  // a bad pattern matches nothing
  for (auto [pattern, text, expected] : cases) {
    // Even the bad pattern "(" yields a predicate. It shows up only in evaluate, as false.
    auto predicate = NSPredicate::make("SELF MATCHES %@", pattern);
    ASSERT_TRUE(predicate);
    EXPECT_EQ(predicate->evaluate(text), expected) << pattern << " " << text;
  }
  EXPECT_TRUE(NSPredicate::make("SELF MATCHES[c] %@", "abc")->evaluate("ABC"));
  // An operator other than MATCHES is refused when the predicate is made.
  EXPECT_EQ(NSPredicate::make("SELF CONTAINS %@", "a"), std::nullopt);
}

TEST(NSRegularExpressionTest, FindsMatchesInUTF16Ranges) {
  auto env = Environment::make();
  EXPECT_EQ(NSRegularExpression::make("[a-"), nullptr);
  auto expression = NSRegularExpression::make("(x)(y)?", NSRegularExpression::Options::caseInsensitive);
  ASSERT_TRUE(expression);
  // Unit offsets: emoji 0 and 1, X 2, - 3, ố 4, x 5, y 6.
  const std::string text = "\xf0\x9f\x98\x80X-\xe1\xbb\x91xy";  // emoji (2 units), X, -, ố, x, y
  EXPECT_EQ(expression->numberOfMatches(text), 2u);
  auto first = expression->firstMatch(text);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->range, (NSRange{2, 1}));
  // The optional second group took no part in this match, so its location is NSNotFound.
  EXPECT_EQ(first->rangeAt(2).location, NSNotFound);
  auto later = expression->firstMatch(text, NSRange{3, 3});
  ASSERT_TRUE(later);
  EXPECT_EQ(later->range, (NSRange{5, 1}));  // the range cuts "y" off
  EXPECT_EQ(expression->matches(text).back().rangeAt(2), (NSRange{6, 1}));
  EXPECT_EQ(expression->rangeOfFirstMatch("none").location, NSNotFound);
  // Units 5 to 13 exceed the length of 7. The range is not shortened, or the x at 5 would count.
  EXPECT_EQ(expression->numberOfMatches(text, NSRange{5, 9}), 0u);  // past the end
  // The second match is "xy" but only group 1 is put back, so the y disappears.
  EXPECT_EQ(expression->stringByReplacingMatches(text, "[$1]"), "\xf0\x9f\x98\x80[X]-\xe1\xbb\x91[x]");
  EXPECT_EQ(expression->numberOfCaptureGroups(), 2u);
}

}  // namespace
