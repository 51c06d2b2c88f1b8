/*
 * Types, deletes, pastes and taps in an amount field through the simulated driver and checks the
 * grouped text, the parsed amount and what the callback is told. A shared fixture loads the field
 * with a starting text, hosts it, records its reports and taps it so that input reaches it. The
 * tests clear that starting text before they type or paste.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AmountScreen {
  HostedHarness host;
  std::shared_ptr<CurrencyTextField> field = fromInterfaceFile<CurrencyTextField>("CurrencyTextField", R"(text="500")");
  // The list is shared with the callback, which holds its own reference to it, so a report can
  // still be stored safely whichever of the fixture and the field is destroyed first.
  std::shared_ptr<std::vector<std::pair<std::string, std::optional<double>>>> told =
      std::make_shared<std::vector<std::pair<std::string, std::optional<double>>>>();
  AmountScreen() {
    host.screen->host(field, {20, 100, 200, 40});
    field->passTextFieldText = [told = told](const std::string& text, std::optional<double> amount) {
      told->emplace_back(text, amount);
    };
    host.layout();
    host.harness.driver().tap(field);
  }
  UITestDriver& driver() { return host.harness.driver(); }
};

TEST(CurrencyTextFieldTest, TypingGroupsTheDigitsInThrees) {
  AmountScreen s;
  ASSERT_TRUE(s.field);
  EXPECT_FALSE(s.field->amountAsDouble) << "nothing before the first change, whatever the file said";
  EXPECT_EQ(s.field->keyboardType(), UIKeyboardType::numberPad);
  EXPECT_EQ(s.field->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(s.field->font(), appFont(AppFontKind::regular, 14));
  EXPECT_EQ(s.field->layer()->borderColor(), enableTextColor().cgColor());
  s.field->setText("");
  for (const char* shown : {"1", "12", "123", "1,234", "12,345", "123,456", "1,234,567"}) {
    // Typing just the last character of each expected text enters 1 to 7 in turn; for "1,234" that
    // is the 4, and the comma has to come from the field.
    s.driver().type(std::string(1, shown[std::string(shown).size() - 1]));
    EXPECT_EQ(s.field->text(), shown);
  }
  EXPECT_EQ(s.field->amountAsDouble, 1234567);
  // Seven keystrokes give exactly seven reports, so neither the focusing tap nor setText("") may
  // call the callback.
  ASSERT_EQ(s.told->size(), 7u);
  EXPECT_EQ(s.told->back(), (std::pair<std::string, std::optional<double>>{"1,234,567", 1234567}));

  // Deleting regroups as well: without the 7, 1,234,567 becomes 123,456. Six more deletions use up
  // the digits and leave "0", which a further one does not change.
  s.driver().backspace(1);
  EXPECT_EQ(s.field->text(), "123,456");
  s.driver().backspace(6);
  EXPECT_EQ(s.field->text(), "0") << "never left empty";
  EXPECT_EQ(s.field->amountAsDouble, 0);
  s.driver().backspace(1);
  EXPECT_EQ(s.field->text(), "0");
}

TEST(CurrencyTextFieldTest, OnlyTheDigitsOfWhatIsPastedCount) {
  // Separators in the pasted text are dropped and set anew, so "1,2,3,4" becomes 1,234. Full-width
  // and Arabic-Indic digits do not count, leading zeros go, and the last case is larger than a
  // 32-bit integer can hold.
  const std::pair<const char*, const char*> cases[] = {
      {"12a3", "123"},      {"-5", "5"},     {"12.", "12"},
      {"1,2,3,4", "1,234"}, {"abc", "0"},    {"1２3", "13"},
      {"١٢٣", "0"},         {"00042", "42"}, {"9 999 999 999", "9,999,999,999"}};
  for (const auto& [pasted, shown] : cases) {
    AmountScreen s;
    s.field->setText("");
    s.driver().paste(pasted);
    EXPECT_EQ(s.field->text(), shown) << pasted;
  }
}

TEST(CurrencyTextFieldTest, ATapAnywherePutsTheCaretAtTheEnd) {
  AmountScreen s;
  s.field->setText("");
  s.driver().type("1234");
  ASSERT_EQ(s.field->text(), "1,234");
  const CGRect frame = s.field->convertRectTo(s.field->bounds(), nullptr);
  // The tap lands 10 points from the left edge, well before the end of the centred text. The 5
  // typed next gives 12,345 only if the caret really moved behind the 4.
  s.driver().tap(CGPoint{frame.origin.x + 10, frame.midY()});
  auto caret = s.field->selectedTextRange();
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->start, s.field->endOfDocument());
  s.driver().type("5");
  EXPECT_EQ(s.field->text(), "12,345");
}

}  // namespace
