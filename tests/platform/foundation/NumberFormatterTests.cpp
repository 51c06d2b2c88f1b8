/*
 * Pins down how numbers turn into text and back under explicit separators, a currency style and
 * bare locale defaults. Two helpers build the formatters for the first three tests, while the last
 * test configures its own. Each test first makes an Environment and keeps it alive in a local
 * while it formats. The first test also changes the device locale through it.
 */
#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

// Amounts: "." groups thousands, "," starts the fraction, at most two fraction digits.
NumberFormatter amountFormatter() {
  NumberFormatter f;
  f.setNumberStyle(NumberFormatter::Style::decimal);
  f.setGroupingSeparator(".");
  f.setGroupingSize(3);
  f.setUsesGroupingSeparator(true);
  f.setDecimalSeparator(",");
  // Only a maximum is set, so fraction digits appear as needed: 1000000.5 ends in ",5" and 0 stays
  // "0".
  f.setMaximumFractionDigits(2);
  return f;
}

// The amount field: currency style without a symbol, "," everywhere, whole units.
NumberFormatter currencyFieldFormatter() {
  NumberFormatter f;
  f.setLocale(Locale("en_VN"));
  f.setNumberStyle(NumberFormatter::Style::currency);
  f.setCurrencySymbol("");
  // Both the plain and the currency separators are set, so the expected text does not depend on
  // which pair the currency style reads.
  f.setGroupingSeparator(",");
  f.setDecimalSeparator(",");
  f.setCurrencyGroupingSeparator(",");
  f.setCurrencyDecimalSeparator(",");
  f.setUsesGroupingSeparator(true);
  f.setMaximumFractionDigits(0);
  return f;
}

TEST(NumberFormatterTest, AmountsGroupWithPointsWhateverTheDevicesLocale) {
  // 0.125 is exact in binary and lies midway between 0,12 and 0,13, so it shows half-even
  // rounding. 1234.567 is no tie and rounds up to ",57".
  const std::pair<double, const char*> cases[] = {
      {1500000, "1.500.000"}, {1000000.5, "1.000.000,5"}, {0, "0"},        {999, "999"},
      {1000, "1.000"},        {1234.567, "1.234,57"},     {0.125, "0,12"}, {-1500, "-1.500"},
      {12.3, "12,3"},
  };
  for (const char* device : {"en_US", "vi_VN", "de_DE"}) {
    auto environment = Environment::make();
    environment->updateDevice([device](DeviceFacts& facts) { facts.localeIdentifier = device; });
    const auto f = amountFormatter();
    for (auto [number, text] : cases) EXPECT_EQ(f.string(number), text) << number << " on " << device;
  }
}

TEST(NumberFormatterTest, TheAmountFieldShowsWholeUnitsWithCommas) {
  auto environment = Environment::make();
  const auto f = currencyFieldFormatter();
  // 999.6 rounds to 1000 before grouping, so it gains a separator.
  const std::pair<double, const char*> cases[] = {
      {1000, "1,000"}, {1, "1"}, {0, "0"}, {1234, "1,234"}, {1234567, "1,234,567"}, {999.6, "1,000"},
  };
  for (auto [number, text] : cases) EXPECT_EQ(f.string(number), text) << number;
  EXPECT_EQ(f.currencySymbol(), "");
  // The helper sets no code: VND comes from the region of en_VN, and an empty symbol does not
  // clear it.
  EXPECT_EQ(f.currencyCode(), "VND");
  EXPECT_EQ(f.maximumFractionDigits(), 0);
}

TEST(NumberFormatterTest, ReadingTakesTheWholeTextOnly) {
  auto environment = Environment::make();
  const auto f = amountFormatter();
  EXPECT_EQ(f.number("1.500.000"), 1500000);
  EXPECT_EQ(f.number("1.000.000,5"), 1000000.5);
  // A valid number followed by other text is refused as a whole, and empty text gives nullopt, not
  // 0.
  for (const char* text : {"", "1.500.000 VND", "abc", "1.500.000x"}) EXPECT_EQ(f.number(text), std::nullopt) << text;
}

TEST(NumberFormatterTest, SeparatorsAndDigitsFallBackToTheLocale) {
  auto environment = Environment::make();
  NumberFormatter f;
  f.setLocale(Locale("vi_VN"));
  f.setNumberStyle(NumberFormatter::Style::decimal);
  EXPECT_EQ(f.groupingSeparator(), ".");
  EXPECT_EQ(f.decimalSeparator(), ",");
  EXPECT_EQ(f.maximumFractionDigits(), 3);
  EXPECT_EQ(f.string(1234.5), "1.234,5");

  f.setMinimumFractionDigits(4);
  EXPECT_EQ(f.maximumFractionDigits(), 4) << "the maximum follows a larger minimum";
  EXPECT_EQ(f.string(1.5), "1,5000");

  NumberFormatter plain;
  plain.setLocale(Locale("en_US"));
  EXPECT_EQ(plain.string(1234.5), "1234") << "no style: whole numbers without grouping (half-even)";
}

}  // namespace
