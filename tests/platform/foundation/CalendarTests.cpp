/*
 * Checks calendar arithmetic against fixed UTC moments: splitting a date into local fields,
 * building one from fields, adding units, finding the start of a day and measuring differences.
 * The zones are picked for their offsets and their summer time changes, so a result computed in
 * the wrong zone lands on another hour or day. Most calendars come from one helper that puts a
 * named zone on the current calendar; the last test takes the zone from the device.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "tests/platform/foundation/UTCDate.h"

#include <gtest/gtest.h>

namespace {

class CalendarTest : public ::testing::Test {
 protected:
  // Changes a copy and leaves the current calendar as it was. The zone is dereferenced unchecked,
  // so the name must be one that TimeZone::make knows.
  Calendar in(const char* zone) {
    Calendar calendar = Calendar::current();
    calendar.setTimeZone(*TimeZone::make(zone));
    return calendar;
  }

  std::shared_ptr<Environment> environment = Environment::make();
};

TEST_F(CalendarTest, ComponentsAreTakenInTheCalendarsZone) {
  using C = Calendar::Component;
  // 2024-02-29 20:30:15.25 UTC is already 1 March in Ho Chi Minh City.
  const Date date = utc(2024, 2, 29, 20, 30, 15.25);
  auto local =
      in("Asia/Ho_Chi_Minh")
          .dateComponents({C::year, C::month, C::day, C::hour, C::minute, C::second, C::nanosecond, C::weekday}, date);
  EXPECT_EQ(local.year, 2024);
  EXPECT_EQ(local.month, 3);
  EXPECT_EQ(local.day, 1);
  EXPECT_EQ(local.hour, 3);
  EXPECT_EQ(local.minute, 30);
  EXPECT_EQ(local.second, 15);
  // Compared with a margin of a microsecond, as a fraction of a second held in floating point need
  // not be exact to the nanosecond.
  EXPECT_NEAR(*local.nanosecond, 250000000, 1000);
  EXPECT_EQ(local.weekday, 6);  // Friday; Sunday is 1
  // Fields that were not asked for stay unset. The form below takes a zone in place of a list and
  // fills in the era and the zone too.
  EXPECT_FALSE(local.era);

  auto inUtc = Calendar::current().dateComponents(*TimeZone::make("UTC"), date);
  EXPECT_EQ(inUtc.timeZone->identifier(), "UTC");
  EXPECT_EQ(inUtc.era, 1);
  EXPECT_EQ(inUtc.month, 2);
  EXPECT_EQ(inUtc.day, 29);
  EXPECT_EQ(inUtc.hour, 20);
  EXPECT_EQ(in("Europe/Berlin").component(C::hour, date), 21);
}

TEST_F(CalendarTest, LocalWallTimeRelabelledAsUtcRunsAheadByTheOffset) {
  using C = Calendar::Component;
  // The lock-out clock: today's local fields read again in UTC, fractions dropped.
  const Date now = utc(2026, 3, 5, 3, 15, 7.75);
  for (auto [zone, offset] : {std::pair{"Asia/Ho_Chi_Minh", 7 * 3600}, std::pair{"Europe/Berlin", 3600},
                              std::pair{"America/New_York", -5 * 3600}}) {
    auto calendar = in(zone);
    auto parts = calendar.dateComponents({C::year, C::month, C::day, C::hour, C::minute, C::second}, now);
    // A zone inside the components outranks the calendar's own. In Ho Chi Minh City 03:15:07 UTC
    // reads as 10:15:07, and taken as UTC that is 25200 seconds later. The 0.75 is lost because no
    // nanoseconds were requested.
    parts.timeZone = TimeZone::make("UTC");
    EXPECT_EQ(calendar.date(parts), utc(2026, 3, 5, 3, 15, 7).addingTimeInterval(offset)) << zone;
  }
  // Without a zone of their own the components are read in the calendar's zone; left-out fields
  // count from the start of the year.
  DateComponents day;
  day.year = 2024;
  day.month = 7;
  day.day = 1;
  // Midnight in Berlin on 1 July is two hours ahead of UTC because of summer time, hence 22:00 on
  // 30 June.
  EXPECT_EQ(in("Europe/Berlin").date(day), utc(2024, 6, 30, 22));
  DateComponents rolling;
  rolling.year = 2023;
  // Month 13 is not an error; it rolls over into January of the next year.
  rolling.month = 13;
  rolling.day = 1;
  EXPECT_EQ(in("UTC").date(rolling), utc(2024, 1, 1));
}

TEST_F(CalendarTest, AddingKeepsTheDayOfMonthWhereItCanAndCountsElapsedTimeForSmallUnits) {
  using C = Calendar::Component;
  struct Case {
    const char* zone;
    C unit;
    int value;
    Date from;
    Date expected;
  };
  // Years, months and days are counted on the local calendar. 28 February 17:00 UTC is already
  // midnight on the 29th in Ho Chi Minh City, so eighteen years earlier is local midnight on 28
  // February 2006, or 17:00 UTC on the 27th. In Berlin, going from April to March keeps noon on
  // the clock, which moves from 10:00 to 11:00 UTC.
  const Case cases[] = {
      {"UTC", C::second, 30, utc(2024, 12, 31, 23, 59, 45.5), utc(2025, 1, 1, 0, 0, 15.5)},
      {"UTC", C::second, -86400, utc(2024, 3, 1), utc(2024, 2, 29)},
      // Eighteen years before a 29 February is the 28th.
      {"UTC", C::year, -18, utc(2024, 2, 29, 12), utc(2006, 2, 28, 12)},
      {"Asia/Ho_Chi_Minh", C::year, -18, utc(2024, 2, 28, 17), utc(2006, 2, 27, 17)},
      {"UTC", C::year, -18, utc(2026, 3, 5, 8), utc(2008, 3, 5, 8)},
      {"UTC", C::month, -1, utc(2024, 3, 31, 9), utc(2024, 2, 29, 9)},
      {"UTC", C::month, -1, utc(2023, 3, 31, 9), utc(2023, 2, 28, 9)},
      {"UTC", C::month, -1, utc(2024, 1, 15), utc(2023, 12, 15)},
      // A calendar day across the start of summer time is 23 hours; an hour stays an hour.
      {"Europe/Berlin", C::day, 1, utc(2024, 3, 30, 11), utc(2024, 3, 31, 10)},
      {"Europe/Berlin", C::hour, 1, utc(2024, 3, 31, 0, 30), utc(2024, 3, 31, 1, 30)},
      {"Europe/Berlin", C::month, -1, utc(2024, 4, 15, 10), utc(2024, 3, 15, 11)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(in(c.zone).date(c.unit, c.value, c.from), c.expected) << c.zone << " " << c.value << " from " << c.from;

  DateComponents several;
  several.year = -1;
  // One year back from 29 February lands on 28 February 2023, and the added day makes it 1 March.
  several.day = 1;
  EXPECT_EQ(in("UTC").date(several, utc(2024, 2, 29)), utc(2023, 3, 1));
}

TEST_F(CalendarTest, StartOfDayIsTheFirstMomentOfTheLocalDay) {
  // Midnight in Ho Chi Minh City is 17:00 UTC, so a tenth of a second before it still belongs to
  // the day that began on 4 March. On both Berlin change days the offset at midnight counts, not
  // the one at the given hour: one hour in March, two in October.
  const std::tuple<const char*, Date, Date> cases[] = {
      {"Asia/Ho_Chi_Minh", utc(2026, 3, 5, 16, 59, 59.9), utc(2026, 3, 4, 17)},
      {"Asia/Ho_Chi_Minh", utc(2026, 3, 5, 17), utc(2026, 3, 5, 17)},
      {"UTC", utc(2024, 2, 29, 23, 59, 59.999), utc(2024, 2, 29)},
      {"Europe/Berlin", utc(2024, 3, 31, 20), utc(2024, 3, 30, 23)},
      {"Europe/Berlin", utc(2024, 10, 27, 20), utc(2024, 10, 26, 22)},
      // Summer time in São Paulo began at midnight in 2018: the day began at 01:00.
      {"America/Sao_Paulo", utc(2018, 11, 4, 12), utc(2018, 11, 4, 3)},
  };
  for (auto [zone, date, start] : cases) {
    EXPECT_EQ(in(zone).startOfDay(date), start) << zone << " " << date;
    EXPECT_TRUE(in(zone).isDate(date, start));
  }
  // One minute apart in time, but 23:59 and 00:00 on the local clock, so the days differ.
  EXPECT_FALSE(in("Asia/Ho_Chi_Minh").isDate(utc(2026, 3, 5, 16, 59), utc(2026, 3, 5, 17)));
}

TEST_F(CalendarTest, DifferencesAreTruncatedTowardsZeroLargestUnitFirst) {
  using C = Calendar::Component;
  auto calendar = in("UTC");
  // From 7.5 to 6.9 is -0.6 seconds and gives 0, where rounding down would give -1; from 7.5 to
  // 6.4 is -1.1 and gives -1. The last pair spans 6575 days of 86400 seconds.
  const std::tuple<Date, Date, int> seconds[] = {
      {utc(2026, 3, 5, 10, 15, 7), utc(2026, 3, 5, 10, 15, 37), 30},
      {utc(2026, 3, 5, 10, 15, 37), utc(2026, 3, 5, 10, 15, 7), -30},
      {utc(2026, 3, 5, 10, 15, 7), utc(2026, 3, 5, 10, 15, 7.999), 0},
      {utc(2026, 3, 5, 10, 15, 7.5), utc(2026, 3, 5, 10, 15, 6.9), 0},
      {utc(2026, 3, 5, 10, 15, 7.5), utc(2026, 3, 5, 10, 15, 6.4), -1},
      {utc(2006, 2, 28), utc(2024, 2, 29), 568080000},
  };
  for (auto [from, to, expected] : seconds)
    EXPECT_EQ(calendar.dateComponents({C::second}, from, to).second, expected) << from << " to " << to;

  // A year leads to 31 January 2025, a month more stops at 28 February 12:00, and 23 hours remain
  // until 1 March 11:00, too few for a day.
  auto parts = calendar.dateComponents({C::year, C::month, C::day, C::hour}, utc(2024, 1, 31, 12), utc(2025, 3, 1, 11));
  EXPECT_EQ(parts.year, 1);
  EXPECT_EQ(parts.month, 1);
  EXPECT_EQ(parts.day, 0);
  EXPECT_EQ(parts.hour, 23);
  EXPECT_FALSE(parts.second);
  EXPECT_EQ(parts.description(), "year: 1 month: 1 day: 0 hour: 23 isLeapMonth: false");
}

TEST_F(CalendarTest, TheDevicesCalendarIsGregorianInTheDevicesZone) {
  using C = Calendar::Component;
  // Thai devices default to the Buddhist calendar on the phone; stored dates must stay Gregorian.
  environment->updateDevice([](DeviceFacts& device) {
    device.localeIdentifier = "th_TH";
    device.timeZoneIdentifier = "Europe/Berlin";
  });
  auto calendar = Calendar::current();
  EXPECT_EQ(calendar.identifier(), Calendar::Identifier::gregorian);
  EXPECT_EQ(calendar.timeZone().identifier(), "Europe/Berlin");
  // The Buddhist calendar would give 2569 for this date, 543 years more.
  EXPECT_EQ(calendar.component(C::year, utc(2026, 3, 5)), 2026);
  EXPECT_EQ(calendar.component(C::hour, utc(2026, 3, 5, 10)), 11);

  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Asia/Ho_Chi_Minh"; });
  EXPECT_EQ(Calendar::current().component(C::hour, utc(2026, 3, 5, 10)), 17);
  EXPECT_EQ(calendar.component(C::hour, utc(2026, 3, 5, 10)), 11) << "a calendar keeps the zone it was made with";
}

}  // namespace
