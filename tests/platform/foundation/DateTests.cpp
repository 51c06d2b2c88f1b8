/*
 * Checks Date and the day arithmetic beneath it. Date is tested against the environment's settable
 * clock, against the distance between its reference date and 1970, and through its UTC
 * description. The CivilDate functions are compared with the C library day by day, then tried far
 * outside that range.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/CivilDate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "tests/platform/foundation/UTCDate.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(DateTest, NowIsTheEnvironmentsWallClock) {
  auto environment = Environment::make();
  auto& clock = environment->clock();
  clock.setWallTime(utc(2026, 3, 5, 10, 15, 7));
  EXPECT_EQ(Date(), utc(2026, 3, 5, 10, 15, 7));
  clock.advance(30);
  EXPECT_EQ(Date(), utc(2026, 3, 5, 10, 15, 37));
  // The clock now stands at 10:15:37, and 10:16:07 is 30 seconds ahead of it, so the interval is
  // positive.
  EXPECT_DOUBLE_EQ(utc(2026, 3, 5, 10, 16, 7).timeIntervalSinceNow(), 30);
}

TEST(DateTest, ReferenceDateAnd1970AreThirtyOneYearsApart) {
  // 31 years of 365 days plus 8 leap days are 11323 days, and 11323 * 86400 = 978307200.
  EXPECT_EQ(Date(0).timeIntervalSince1970(), 978307200.0);
  EXPECT_EQ(Date::fromTimeIntervalSince1970(978307200.0), Date(0));
  EXPECT_LT(Date(-1), Date(0));
  EXPECT_EQ(Date(10).addingTimeInterval(-15).timeIntervalSince(Date(0)), -5);
}

TEST(DateTest, DescriptionIsUtcToTheWholeSecond) {
  const std::pair<Date, const char*> cases[] = {
      {Date(0), "2001-01-01 00:00:00 +0000"},
      {Date::fromTimeIntervalSince1970(0), "1970-01-01 00:00:00 +0000"},
      {utc(2024, 2, 29, 23, 59, 59.999), "2024-02-29 23:59:59 +0000"},
      // Before 1970 the fraction still goes down, not towards zero.
      {Date::fromTimeIntervalSince1970(-0.5), "1969-12-31 23:59:59 +0000"},
      {utc(1950, 1, 1), "1950-01-01 00:00:00 +0000"},
      {utc(2100, 12, 31, 23, 0), "2100-12-31 23:00:00 +0000"},
  };
  for (auto [date, text] : cases) EXPECT_EQ(date.description(), text) << date.timeIntervalSince1970();
}

// Every day of four centuries around 1970 against the C library's calendar, both ways.
TEST(CivilDateTest, DayCountsMatchTheCLibraryBothWays) {
  // 1461 days are four years with one leap day, so the loop runs from about 1650 to about 2450,
  // through century years with a leap day, such as 2000, and without, such as 1900.
  for (int64_t days = -80 * 1461; days <= 120 * 1461; ++days) {
    std::time_t seconds = static_cast<std::time_t>(days) * 86400;
    std::tm parts{};
    ASSERT_NE(gmtime_r(&seconds, &parts), nullptr);
    const CivilDate expected{parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                             static_cast<unsigned>(parts.tm_mday)};
    // ASSERT stops at the first wrong day, where EXPECT could report hundreds of thousands.
    ASSERT_EQ(civilFromDays(days), expected) << days;
    ASSERT_EQ(daysFromCivil(expected), days) << days;
    ASSERT_LE(expected.day, daysInMonth(expected.year, expected.month)) << days;
  }
  // Far from 1970 and before the year 1, where the era arithmetic turns negative.
  for (int64_t days : {int64_t{-719468}, int64_t{-719469}, int64_t{-1000000000}, int64_t{1000000000}})
    EXPECT_EQ(daysFromCivil(civilFromDays(days)), days) << days;
  // Day -719469, tried above, is the day before this one, 29 February of year 0.
  EXPECT_EQ(civilFromDays(-719468), (CivilDate{0, 3, 1}));
  EXPECT_EQ(daysInMonth(1900, 2), 28u);
  EXPECT_EQ(daysInMonth(2000, 2), 29u);
}

}  // namespace
