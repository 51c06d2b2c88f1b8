/*
 * Checks what a locale answers about currencies and languages, and how its identifier splits into
 * parts. The first two tests build locales from explicit identifiers and need no environment. The
 * last makes one, because the current locale is read from its device facts.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleTest, CurrencySymbolsComeFromTheLocaleData) {
  struct Case {
    const char* locale;
    const char* code;
    std::optional<std::string> symbol;
  };
  // The symbol depends mainly on the code, so even a locale naming no known language finds it. An
  // unknown three-letter code comes back unchanged, while a code of the wrong length gives
  // nothing.
  const Case cases[] = {
      // A currency code used as a locale names no language: the root data answers.
      {"VND", "VND", "₫"},
      {"USD", "USD", "$"},
      {"VN_en", "VND", "₫"},
      {"en_US", "USD", "$"},
      {"en", "VND", "₫"},
      {"vi_VN", "VND", "₫"},
      {"en_US", "EUR", "€"},
      // Unknown currencies answer the code itself, so that callers can try another locale.
      {"XYZ", "XYZ", "XYZ"},
      {"XY_en", "XYZ", "XYZ"},
      // Not a currency code at all.
      {"en_US", "US", std::nullopt},
      {"en_US", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Locale(c.locale).displayName(Locale::Key::currencySymbol, c.code), c.symbol) << c.locale << " " << c.code;
}

TEST(LocaleTest, PartsOfTheIdentifier) {
  Locale vietnam("vi_VN");
  EXPECT_EQ(vietnam.identifier(), "vi_VN");
  EXPECT_EQ(vietnam.languageCode(), "vi");
  EXPECT_EQ(vietnam.regionCode(), "VN");
  EXPECT_EQ(Locale("en_VN").currencyCode(), "VND");
  EXPECT_EQ(Locale("en_US_POSIX").currencyCode(), "USD");
  EXPECT_EQ(Locale("en").regionCode(), std::nullopt);
  // The currency is derived from the region, so a locale with only a language has none.
  EXPECT_EQ(Locale("en").currencyCode(), std::nullopt);
  EXPECT_EQ(Locale("en").displayName(Locale::Key::currencyCode, "VND"), "Vietnamese Dong");
  EXPECT_EQ(Locale("en").displayName(Locale::Key::languageCode, "vi"), "Vietnamese");
}

TEST(LocaleTest, CurrentFollowsTheDevice) {
  auto environment = Environment::make();
  environment->updateDevice([](DeviceFacts& device) { device.localeIdentifier = "vi_VN"; });
  EXPECT_EQ(Locale::current().identifier(), "vi_VN");
  // A second change shows that the current locale is looked up again, not kept from the first
  // call.
  environment->updateDevice([](DeviceFacts& device) { device.localeIdentifier = "en_US"; });
  EXPECT_EQ(Locale::current(), Locale("en_US"));
}

}  // namespace
