/*
 * Drives the code-entry fields as a person would, by typing, pasting and deleting, and compares
 * the text after the steps with what should be on screen. A test builds an offline harness, puts a
 * field on a screen, gives it a format or length and lets the layout settle before the first key.
 * The code field is checked together with its Continue button; the separator helper and the
 * recovery-code field have their own tables.
 */
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/CodeEntryTestSupport.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/uikit/UIPasteboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// One step of a person at the code field and what the screen shows after it.
struct Step {
  enum Kind { type, paste, backspace } kind;
  std::string input;
  std::string shown;
  bool continueEnabled;
};

// Steps share one field, so each expected text builds on the step before, and a second call on the
// same screen continues from the first. The ASSERT returns from this helper alone: the calling
// test carries on after a failed tap.
void play(AppHarness& harness, CodeScreen& screen, const std::vector<Step>& script) {
  auto& driver = harness.driver();
  if (!screen.field->isFirstResponder()) {
    ASSERT_TRUE(driver.tap(screen.field));
  }
  for (const auto& step : script) {
    switch (step.kind) {
      case Step::type: driver.type(step.input); break;
      case Step::paste: driver.paste(step.input); break;
      case Step::backspace: driver.backspace(); break;
    }
    SCOPED_TRACE(step.input);
    EXPECT_EQ(screen.field->text(), step.shown);
    EXPECT_EQ(screen.continueButton->isEnabled(), step.continueEnabled);
  }
}

// The separator appears once the left half is full, so 123 shows as 123-. Deleting the 4 from
// 123-4 takes the separator with it, and typing 4 again brings it back. The limit of 7 counts the
// separator, so a seventh digit is refused.
TEST(CodeEntryTest, EqualHalvesGroupAsTypedAndADeletionLeavesNoSeparator) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->applyFormat({{"hasSeparator", true}, {"otpFormat", "XXX-XXX"}});
  harness.driver().runUntilIdle();
  EXPECT_EQ(maxLength(*screen->field), 7);
  play(harness, *screen,
       {{Step::type, "123", "123-", false},
        {Step::type, "4", "123-4", false},
        {Step::backspace, "", "123", false},
        {Step::type, "4", "123-4", false},
        {Step::type, "56", "123-456", true},
        {Step::type, "7", "123-456", true},
        {Step::backspace, "", "123-45", false},
        {Step::backspace, "", "123-4", false},
        {Step::backspace, "", "123", false},
        {Step::backspace, "", "12", false}});
}

// The split depends on the number of digits. Six show as 123-456 and enable the button; the
// seventh regroups them to 1234-567 and disables it; the eighth completes 1234-5678. With the
// separator that is nine characters, the limit, so a ninth digit changes nothing.
TEST(CodeEntryTest, TheDefaultGroupingCompletesAtSixAndEightDigits) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->field->separator = "-";
  screen->field->leng = 9;
  screen->field->setNeedsLayout();
  harness.driver().runUntilIdle();
  EXPECT_EQ(maxLength(*screen->field), 9) << "no format known yet";
  play(harness, *screen,
       {{Step::type, "12", "12", false},
        {Step::type, "3", "123-", false},
        {Step::type, "456", "123-456", true},
        {Step::type, "7", "1234-567", false},
        {Step::type, "8", "1234-5678", true},
        {Step::type, "9", "1234-5678", true}});
}

// This format has two characters before its first separator and four after it, so the halves
// differ and the default split applies. Its total of eight characters still leaves room for
// 1234-567.
TEST(CodeEntryTest, UnequalHalvesUseTheDefaultGrouping) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->applyFormat({{"hasSeparator", true}, {"otpFormat", "XX-XX-XX"}});
  harness.driver().runUntilIdle();
  play(harness, *screen, {{Step::type, "123456", "123-456", true}, {Step::type, "7", "1234-567", false}});
}

// Nine characters exceed the limit of 7, so the second paste leaves both code and button alone.
// The deletions then leave 12, and the next paste must replace those digits, not extend them.
TEST(CodeEntryTest, APastedCodeReplacesTheTextAndHostilePastesChangeNothing) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->applyFormat({{"hasSeparator", true}, {"otpFormat", "XXX-XXX"}});
  harness.driver().runUntilIdle();
  play(harness, *screen,
       {{Step::paste, "123-456", "123-456", true},
        {Step::paste, "999999999", "123-456", true},
        {Step::backspace, "", "123-45", false},
        {Step::backspace, "", "123-4", false},
        {Step::backspace, "", "123", false},
        {Step::backspace, "", "12", false}});
  // Over two digits the platform refuses the longer text; the field's own paste puts the code in.
  harness.driver().paste("654-321");
  EXPECT_EQ(screen->field->text(), "654-321");

  screen->field->setText(std::string());
  harness.driver().paste(std::string(1 << 20, '7'));  // a megabyte
  EXPECT_EQ(screen->field->text(), "");
  // Lengths are characters: three skin-toned thumbs are three characters, grouped as such.
  harness.driver().paste("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD");
  // Each thumb is two code points and eight bytes in UTF-8. Counted as characters, three of them
  // fill the left half and bring the separator.
  EXPECT_EQ(screen->field->text(), "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD-");
}

// A full code is not enough for the button: the second input must hold something after trimming.
// Spaces and tabs vanish, while a newline survives and counts as content.
TEST(CodeEntryTest, ASecondInputOfBlanksKeepsTheButtonDisabled) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->applyFormat({{"hasSeparator", true}, {"otpFormat", "XXX-XXX"}});
  screen->otherText = " \t ";
  harness.driver().runUntilIdle();
  play(harness, *screen, {{Step::type, "123456", "123-456", false}});
  screen->otherText = "\n";  // only blanks and tabs are trimmed
  // The button is compared after a step, so the last digit is deleted and typed again under the
  // new second input.
  play(harness, *screen, {{Step::backspace, "", "123-45", false}, {Step::type, "6", "123-456", true}});
}

// Without grouping the code is complete at the limit itself: eight digits leave the button
// disabled, the ninth enables it and a tenth is dropped.
TEST(CodeEntryTest, WithoutSeparatorNothingIsGroupedAndTheLengthDecides) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  screen->applyFormat({{"hasSeparator", true}});  // no "otpFormat": nine characters, no grouping
  harness.driver().runUntilIdle();
  EXPECT_EQ(maxLength(*screen->field), 9);
  play(harness, *screen,
       {{Step::type, "12345678", "12345678", false},
        {Step::type, "9", "123456789", true},
        {Step::type, "0", "123456789", true},
        {Step::backspace, "", "12345678", false}});

  // A field whose format says 0 characters takes none until a format arrives.
  screen->field->isEmptyFormat = false;
  screen->field->leng = 0;
  screen->field->setText(std::string());
  screen->field->setNeedsLayout();
  harness.driver().runUntilIdle();
  harness.driver().type("1");
  EXPECT_EQ(screen->field->text(), "");
}

// A format announced without a separator, or whose separator is not in it, is typed to its
// length, ungrouped, and that completes the code.
TEST(CodeEntryTest, AFormatWithoutSeparatorCompletesAtItsLength) {
  // The third reply announces a space that its eight X do not contain, so it counts as having no
  // separator. The typed text is one character longer than the format.
  const struct {
    JSON reply;
    std::string typed, shown;
  } cases[] = {
      {{{"hasSeparator", false}, {"otpFormat", "XXXXXX"}}, "1234567", "123456"},
      {{{"hasSeparator", false}, {"otpFormat", "XXXX"}}, "12345", "1234"},
      {{{"hasSeparator", true}, {"separatorChar", " "}, {"otpFormat", "XXXXXXXX"}}, "123456789", "12345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    AppHarness harness(offlineHarness());
    auto screen = presentCodeScreen(harness);
    screen->applyFormat(c.reply);
    harness.driver().runUntilIdle();
    // For XXXX this is 123, one short, so the button must still be disabled. The remaining 45
    // supplies the last character and one too many. Cutting by bytes works because the digits are
    // ASCII.
    const std::string almost = c.shown.substr(0, c.shown.size() - 1);
    play(harness, *screen,
         {{Step::type, almost, almost, false},
          {Step::type, c.typed.substr(almost.size()), c.shown, true},
          {Step::backspace, "", almost, false}});
  }
}

// On a code field the border follows the enabled state, whereas a plain CustomTextField keeps the
// enabled colour when disabled. Both offer one-time codes, but the plain field has the default
// keyboard.
TEST(CodeEntryTest, CodeFieldsLookByStateAndEveryFieldTakesOneTimeCodes) {
  AppHarness harness(offlineHarness());
  auto screen = presentCodeScreen(harness);
  auto& field = *screen->field;
  field.setPlaceholder("Code");
  harness.driver().runUntilIdle();
  EXPECT_EQ(field.keyboardType(), UIKeyboardType::numberPad);
  EXPECT_EQ(field.textContentType(), UITextContentTypeOneTimeCode);
  EXPECT_EQ(field.layer()->borderColor(), enableTextColor().cgColor());
  field.setEnabled(false);
  field.setNeedsLayout();
  harness.driver().runUntilIdle();
  EXPECT_EQ(field.layer()->borderColor(), disableTextColor().cgColor());
  EXPECT_EQ(field.textColor(), disableTextColor());
  ASSERT_TRUE(field.attributedPlaceholder());
  EXPECT_EQ(colorAttribute(field.attributedPlaceholder()->attributes(0), NSAttributedStringKeys::foregroundColor),
            disableTextColor());

  auto name = UIView::make<CustomTextField>(CGRect{20, 300, 300, 40});
  screen->view()->addSubview(name);
  name->setEnabled(false);
  harness.driver().runUntilIdle();
  EXPECT_EQ(name->layer()->borderColor(), enableTextColor().cgColor()) << "not a code field";
  EXPECT_EQ(name->textContentType(), UITextContentTypeOneTimeCode);
  EXPECT_EQ(name->keyboardType(), UIKeyboardType::default_);
}

// Unlike the code field during typing, the helper adds nothing after a final full group: 123 stays
// 123. A group size of 0 leaves the text as it is, and the two-byte accented letters count as one
// character each.
TEST(SeparatorTest, GoesBetweenGroupsNeverAtTheEnds) {
  const struct {
    std::string text, separator;
    int every;
    std::string grouped;
  } cases[] = {{"", "-", 3, ""},
               {"1", "-", 3, "1"},
               {"123", "-", 3, "123"},
               {"1234", "-", 3, "123-4"},
               {"1234567", "-", 3, "123-456-7"},
               {"a1b2c3", " ", 2, "a1 b2 c3"},
               {"1234567", "-", 0, "1234567"},
               {"\u00e9\u00e9\u00e9\u00e9", "-", 2, "\u00e9\u00e9-\u00e9\u00e9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(insertingSeparator(c.text, c.separator, c.every), c.grouped) << c.text;
    std::string inPlace = c.text;
    insertSeparator(inPlace, c.separator, c.every);
    EXPECT_EQ(inPlace, c.grouped) << c.text;
  }
}

/// A recovery-code field on a plain screen, typed into as a person would.
struct RecoveryField {
  // Declared before the field, so the harness exists when the field is made and is destroyed after
  // it.
  AppHarness harness{offlineHarness()};
  std::shared_ptr<RecoveryCodeTextField> field = UIView::make<RecoveryCodeTextField>(CGRect{20, 100, 300, 40});
  explicit RecoveryField(int length) {
    auto host = showHost(harness);
    // The length goes both into rcLeng and into the input limit. The closing tap gives the field
    // focus, so the driver's typing reaches it.
    field->rcLeng = length;
    setMaxLength(*field, length);
    host->view()->addSubview(field);
    harness.driver().runUntilIdle();
    harness.driver().tap(field);
  }
};

// Length 7 is six digits in threes with one separator; length 14 is twelve digits in fours with
// two. The last group gets no separator after it. Deleting from 1234-5678- removes the trailing
// separator, and the next deletion removes the 8.
TEST(RecoveryCodeFieldTest, GroupsSixAndTwelveDigitsAndADeletionLeavesNoSeparator) {
  const struct {
    int length;
    std::vector<std::pair<std::string, std::string>> typed;  // what is typed, then shown ("<" deletes)
  } cases[] = {
      {7, {{"123", "123-"}, {"45", "123-45"}, {"6", "123-456"}, {"7", "123-456"}, {"<", "123-45"}}},
      {7, {{"123", "123-"}, {"<", "123"}, {"<", "12"}}},
      {14,
       {{"1234", "1234-"},
        {"5", "1234-5"},
        {"678", "1234-5678-"},
        {"9", "1234-5678-9"},
        {"012", "1234-5678-9012"},
        {"3", "1234-5678-9012"}}},
      {14, {{"12345678", "1234-5678-"}, {"<", "1234-5678"}, {"<", "1234-567"}}},
  };
  for (const auto& c : cases) {
    RecoveryField recovery(c.length);
    for (const auto& [typed, shown] : c.typed) {
      if (typed == "<")
        recovery.harness.driver().backspace();
      else
        recovery.harness.driver().type(typed);
      EXPECT_EQ(recovery.field->text(), shown) << c.length << " after " << typed;
    }
  }
}

}  // namespace
