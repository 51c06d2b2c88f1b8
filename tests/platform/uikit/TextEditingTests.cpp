#include "platform/uikit/TextEditing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// "a", a two-unit emoji, "é" written as e + combining acute: five UTF-16 units.
const std::string kText =
    "a\xF0\x9F\x98\x80"
    "e\xCC\x81";

TEST(TextEditingTest, RangesAreCutToTheText) {
  EXPECT_EQ(clampedTextRange(kText, {1, 2}), (NSRange{1, 2}));
  EXPECT_EQ(clampedTextRange(kText, {4, 9}), (NSRange{4, 1}));
  EXPECT_EQ(clampedTextRange(kText, {9, 1}), (NSRange{5, 0}));
  EXPECT_EQ(clampedTextRange(kText, {NSNotFound, NSNotFound}), (NSRange{5, 0}));
  EXPECT_EQ(clampedTextRange("", {0, 3}), (NSRange{0, 0}));
}

TEST(TextEditingTest, AReplacementLeavesTheCaretAfterIt) {
  const struct {
    NSRange range;
    const char* replacement;
    std::string text;
    NSRange caret;
  } cases[] = {
      {{0, 0},
       "x",
       "xa\xF0\x9F\x98\x80"
       "e\xCC\x81",
       {1, 0}},
      {{1, 2}, "", "ae\xCC\x81", {1, 0}},  // the emoji, both units
      {{1, 2},
       "\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3",
       "a\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3"
       "e\xCC\x81",
       {5, 0}},
      {{9, 0}, "!", kText + "!", {6, 0}},  // past the end: appended
      {{3, 9}, "o", "a\xF0\x9F\x98\x80o", {4, 0}},
  };
  for (const auto& c : cases) {
    std::string text = kText;
    EXPECT_EQ(replaceTextRange(text, c.range, c.replacement), c.caret) << c.replacement;
    EXPECT_EQ(text, c.text) << c.replacement;
  }
}

TEST(TextEditingTest, BackspaceTakesTheSelectionOrTheWholeCharacterBeforeTheCaret) {
  const std::pair<NSRange, std::optional<NSRange>> cases[] = {
      {{0, 0}, std::nullopt},   // at the start
      {{1, 0}, NSRange{0, 1}},  // "a"
      {{3, 0}, NSRange{1, 2}},  // the emoji's two units
      {{5, 0}, NSRange{3, 2}},  // e and its accent together
      {{9, 0}, NSRange{3, 2}},  // a caret past the end counts from the end
      {{1, 3}, NSRange{1, 3}},  // a selection goes as it is
  };
  for (auto [selection, expected] : cases)
    EXPECT_EQ(backwardDeletionRange(kText, selection), expected) << selection.location << "+" << selection.length;
  EXPECT_EQ(backwardDeletionRange("", {0, 0}), std::nullopt);
}

}  // namespace
