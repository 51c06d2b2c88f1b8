/*
 * Checks that birth dates keep their meaning between the card reading, the form and the service
 * whatever the device locale, that text which does not fit its format becomes empty, and that the
 * form's row kinds convert from raw values only within their range.
 */
#include "KORVANE_PELLIX/registration/capture/RegistrationDates.h"

#include "KORVANE_PELLIX/ui/styled/MandatoryType.h"
#include "KORVANE_PELLIX/ui/styled/OptionalType.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistrationDatesTest, BirthDatesGoFromTheReadingToTheFormToTheServiceInEveryLocale) {
  // The Thai locale brings the Buddhist calendar, where 1990 is 2533, and the Egyptian one its own
  // digits; neither may leak into the converted dates.
  for (const char* locale : {"en_US", "vi_VN", "ar_EG", "th_TH"}) {
    SCOPED_TRACE(locale);
    Environment::Options options;
    options.device.localeIdentifier = locale;
    auto env = Environment::make(options);
    // Day and month may have one digit and either separator, and come out padded with dashes. A
    // year in front, a day that does not exist or a trailing space gives an empty string.
    const std::pair<const char*, const char*> readings[] = {{"01/02/1990", "01-02-1990"},
                                                            {"01-02-1990", "01-02-1990"},
                                                            {"1-2-1990", "01-02-1990"},
                                                            {"1/2/1990", "01-02-1990"},
                                                            {"15-1-1990", "15-01-1990"},
                                                            {"1990-02-01", ""},
                                                            {"31-2-1990", ""},
                                                            {"1-2-1990 ", ""},
                                                            {"", ""}};
    for (auto [reading, shown] : readings) EXPECT_EQ(normalizeBirthDate(reading), shown) << reading;
    EXPECT_EQ(dateConvertFromYearToDate("dd-MM-yyyy", "yyyy-MM-dd", "01-02-1990"), "1990-02-01");
    EXPECT_EQ(dateConvertFromYearToDate("yyyy-MM-dd", "dd-MM-yyyy", "1990-02-01"), "01-02-1990");
    // Even with slashes in the target format the result has dashes.
    EXPECT_EQ(dateConvertFromYearToDate("dd/MM/yyyy", "dd/MM/yyyy", "01/02/1990"), "01-02-1990");
    // 2000 is divisible by 400 and so a leap year, which makes 29 February valid.
    EXPECT_TRUE(isDate("29-02-2000", "dd-MM-yyyy"));
    EXPECT_FALSE(isDate("30-02-2000", "dd-MM-yyyy"));
    EXPECT_EQ(convertDate("dd-MM-yyyy", "yyyy-MM-dd", "not a date"), "");
  }
}

TEST(RegistrationDatesTest, WhatDoesNotReadIsEmptyWithAConsoleLine) {
  auto env = Environment::make();
  for (const char* text : {"", "1990-02-01", "01-02-1990 "}) {
    // Capturing restarts for each text, so every failure must print its line exactly once.
    testing::internal::CaptureStdout();
    EXPECT_EQ(dateConvertFromYearToDate("dd-MM-yyyy", "yyyy-MM-dd", text), "") << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "current format not valid with this string\n") << text;
  }
}

TEST(RowKindsTest, RawValuesOutsideTheirSectionGiveNone) {
  // Each valid raw value must survive the way there and back; the optional is dereferenced
  // directly because 0 to 5 all name a row.
  for (int raw = 0; raw < 6; ++raw) EXPECT_EQ(rawValue(*mandatoryTypeFromRaw(raw)), raw);
  for (int raw = 0; raw < 5; ++raw) EXPECT_EQ(rawValue(*optionalTypeFromRaw(raw)), raw);
  EXPECT_EQ(mandatoryTypeFromRaw(5), MandatoryType::placeOfResidence);
  EXPECT_EQ(optionalTypeFromRaw(4), OptionalType::address);
  // 6 is the first value past the end, so an off-by-one in the range check shows here.
  for (int raw : {6, -1, 1000}) EXPECT_FALSE(mandatoryTypeFromRaw(raw)) << raw;
  for (int raw : {5, -1}) EXPECT_FALSE(optionalTypeFromRaw(raw)) << raw;
}

}  // namespace
