/*
 * Checks that DateFormatter writes and reads dates by pattern, locale and time zone, with expected
 * instants built in UTC by utc(). The formatter() helper sets up most of the formatters, while the
 * fixture supplies an Environment whose device facts stand in for whatever a formatter leaves
 * unset. Tables of cases cover writing, reading and refusing text. The later tests change the
 * device during use, switch between style and pattern, and share one formatter between threads.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/Environment.h"
#include "tests/platform/foundation/UTCDate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Without a zone argument the result has no zone of its own and follows the device. The locale is
// set in either case.
DateFormatter formatter(const char* format, const char* locale = "en_US_POSIX",
                        std::optional<const char*> zone = std::nullopt) {
  DateFormatter result;
  result.setDateFormat(format);
  result.setLocale(Locale(locale));
  if (zone) result.setTimeZone(TimeZone::make(*zone));
  return result;
}

class DateFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device is seven hours ahead of UTC, so a formatter that took the device's zone in place
    // of its own would be visibly wrong.
    environment->updateDevice([](DeviceFacts& device) {
      device.timeZoneIdentifier = "Asia/Ho_Chi_Minh";
      device.localeIdentifier = "en_US";
    });
  }

  std::shared_ptr<Environment> environment = Environment::make();
};

TEST_F(DateFormatterTest, WritesEachFormatInUse) {
  struct Case {
    const char* format;
    const char* locale;
    const char* zone;
    Date date;
    const char* text;
  };
  const Date noon = utc(2020, 1, 1, 12, 0, 0);
  // 20:04 UTC is 03:04 on 6 March in Ho Chi Minh City, so the cases in that zone also check that
  // the day rolls over.
  const Date evening = utc(2026, 3, 5, 20, 4, 9.123456);
  // One Z writes +0700, five write +07:00, or just Z at offset zero. Fractions are cut to
  // milliseconds and padded: .123456 gives 123 for SSS and 123000 for SSSSSS.
  const Case cases[] = {
      {"yyyyMMddHHmmss", "en_US_POSIX", "UTC", noon, "20200101120000"},
      {"yyMMddHHmmssZ", "en_US_POSIX", "UTC", noon, "200101120000+0000"},
      {"yyyyMMddHHmmssZ", "en_US_POSIX", "Asia/Ho_Chi_Minh", noon, "20200101190000+0700"},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "en_US_POSIX", "UTC", noon, "2020-01-01T12:00:00Z"},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "en_US_POSIX", "Asia/Ho_Chi_Minh", noon, "2020-01-01T19:00:00+07:00"},
      {"yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", "en_US_POSIX", "UTC", evening, "2026-03-05T20:04:09.123Z"},
      {"yyyy-MM-dd HH:mm:ss.SSSSSSZZ", "en_US_POSIX", "Asia/Ho_Chi_Minh", evening, "2026-03-06 03:04:09.123000+0700"},
      {"yyyy-MM-dd HH:mm:ss Z", "en_US_POSIX", "UTC", evening, "2026-03-05 20:04:09 +0000"},
      {"dd/MM/yyyy", "en_US", "Asia/Ho_Chi_Minh", evening, "06/03/2026"},
      {"HH:mm:ss", "en_US", "Asia/Ho_Chi_Minh", evening, "03:04:09"},
      {"dd/MM/yyyy HH:mm:ss", "vi_VN", "Asia/Ho_Chi_Minh", evening, "06/03/2026 03:04:09"},
      {"dd/MM/yy", "en_US", "UTC", evening, "05/03/26"},
      {"yyyy-MM-dd", "en_US", "UTC", evening, "2026-03-05"},
      {"dd-MM-yyyy", "en_US", "UTC", evening, "05-03-2026"},
      {"dd-MM-yy", "en_US", "UTC", utc(2049, 12, 31), "31-12-49"},
      {"dd MMMM yyyy", "en_US_POSIX", "UTC", evening, "05 March 2026"},
      {"dd MMMM,yyyy", "vi_VN", "UTC", evening, "05 tháng 3,2026"},
      {"dd MMMM,yyyy", "vi_VN", "UTC", utc(2026, 12, 1), "01 tháng 12,2026"},
      {"'day' d 'of' MMMM", "en", "UTC", evening, "day 5 of March"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatter(c.format, c.locale, c.zone).string(c.date), c.text) << c.format << " " << c.locale;
}

TEST_F(DateFormatterTest, ReadsEachFormatInUse) {
  struct Case {
    const char* format;
    const char* zone;
    const char* text;
    Date date;
  };
  const Date noon = utc(2020, 1, 1, 12, 0, 0);
  // An offset in the text decides the instant: 02:30 at -0930 is 12:00 UTC. Without one the
  // formatter's zone does, so midnight on 1 February 1990 in Ho Chi Minh City is 17:00 UTC on 31
  // January. A quoted 'Z' is plain text and sets no zone.
  const Case cases[] = {
      // "Z" reads the letter Z for UTC or a numeric offset, whatever the formatter's zone.
      {"yyMMddHHmmssZ", "Asia/Ho_Chi_Minh", "200101120000Z", noon},
      {"yyMMddHHmmZ", "Asia/Ho_Chi_Minh", "2001011200Z", noon},
      {"yyyyMMddHHmmssZ", "UTC", "20200101120000Z", noon},
      {"yyyyMMddHHmmssZ", "UTC", "20200101190000+0700", noon},
      {"yyyyMMddHHmmssZ", "UTC", "20200101023000-0930", noon},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Asia/Ho_Chi_Minh", "2020-01-01T12:00:00Z", noon},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "UTC", "2020-01-01T19:00:00+07:00", noon},
      {"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'SSS'Z'", "UTC", "2020-01-01T12:00:00.250Z", noon.addingTimeInterval(0.25)},
      {"yyyy-MM-dd HH:mm:ss.SSSSSSZZ", "UTC", "2020-01-01 19:00:00.500000+0700", noon.addingTimeInterval(0.5)},
      {"yyyyMMddHHmmss", "UTC", "20200101120000", noon},
      // What `Date::description` writes reads back.
      {"yyyy-MM-dd HH:mm:ss Z", "Asia/Ho_Chi_Minh", "2020-01-01 12:00:00 +0000", noon},
      {"yyyyMMddHHmmss", "Asia/Ho_Chi_Minh", "20200101190000", noon},
      {"dd/MM/yyyy", "UTC", "01/01/2020", utc(2020, 1, 1)},
      {"dd-MM-yyyy", "Asia/Ho_Chi_Minh", "01-02-1990", utc(1990, 1, 31, 17)},
      {"dd/MM/yyyy HH:mm:ss", "Asia/Ho_Chi_Minh", "01/01/2020 19:00:00", noon},
      // What the pattern leaves out is 2000-01-01 in the formatter's zone.
      {"HH:mm:ss", "UTC", "12:00:00", utc(2000, 1, 1, 12)},
      {"MM/dd", "UTC", "03/05", utc(2000, 3, 5)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatter(c.format, "en_US_POSIX", c.zone).date(c.text), c.date) << c.format << " " << c.text;
}

TEST_F(DateFormatterTest, ReadsOnlyWhenTheWholeTextMatches) {
  // Two kinds of text are refused: those whose shape differs from the pattern, down to a single
  // blank or newline at either end, and those of the right shape with an impossible value, such as
  // 30 February, month 13, day 00 or hour 24. Values are not rolled over into the next month or
  // day.
  const std::pair<const char*, const char*> refused[] = {
      {"yyyyMMddHHmmssZ", "20200101120000.000Z"},  // a fraction the pattern does not have
      {"yyyyMMddHHmmss", "2020-01-01 12:00:00"},
      {"yyyyMMddHHmmss", "20200101120000 "},
      {"yyyyMMddHHmmss", " 20200101120000"},
      {"yyyyMMddHHmmss", "202001011200"},
      {"yyyyMMddHHmmss", "20200101120000Z"},
      {"yyyyMMddHHmmss", "2020010112000x"},
      {"yyMMddHHmmssZ", "200101120000"},
      {"dd/MM/yyyy", "01/ 02/2020"},
      {"dd/MM/yyyy", "01/02/2020\n"},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2020-01-01T12:00:00"},
      {"dd/MM/yyyy", ""},
      {"dd/MM/yyyy", "30/02/2020"},
      {"dd/MM/yyyy", "01/13/2020"},
      {"dd/MM/yyyy", "00/01/2020"},
      {"dd/MM/yyyy", "01-02-1990"},
      {"dd-MM-yyyy", "1990-02-01"},
      {"HH:mm:ss", "24:00:00"},
      {"HH:mm:ss", "12:60:00"},
      {"dd MMMM yyyy", "05 Mars 2026"},
  };
  for (auto [format, text] : refused)
    EXPECT_EQ(formatter(format, "en_US_POSIX", "UTC").date(text), std::nullopt) << format << " '" << text << "'";
}

TEST_F(DateFormatterTest, TwoDigitYearsFallIn1950To2049) {
  // Digits 50 to 99 mean 19xx and 00 to 49 mean 20xx, and the offset is applied after that. So
  // 23:59:59 on 31 December 2049 at -1200 becomes 11:59:59 UTC on 1 January 2050.
  const std::pair<const char*, Date> cases[] = {
      {"500101000000Z", utc(1950, 1, 1)},
      // The window goes by the digits alone, also where the offset puts the instant in 1949.
      {"500101000000+0700", utc(1949, 12, 31, 17)},
      {"991231235959Z", utc(1999, 12, 31, 23, 59, 59)},
      {"000101000000Z", utc(2000, 1, 1)},
      {"491231235959Z", utc(2049, 12, 31, 23, 59, 59)},
      {"491231235959-1200", utc(2050, 1, 1, 11, 59, 59)},
  };
  // Zones on both sides of UTC show that the formatter's own zone does not shift the window.
  for (auto zone : {"UTC", "Asia/Ho_Chi_Minh", "America/New_York"})
    for (auto [text, date] : cases)
      EXPECT_EQ(formatter("yyMMddHHmmssZ", "en_US_POSIX", zone).date(text), date) << text << " in " << zone;

  auto moved = formatter("dd/MM/yy", "en_US_POSIX", "UTC");
  // The window is now the hundred years from 1980, so 80 is 1980 itself, while 79 would fall
  // before the start and becomes 2079.
  moved.setTwoDigitStartDate(utc(1980, 1, 1));
  EXPECT_EQ(moved.date("01/01/79"), utc(2079, 1, 1));
  EXPECT_EQ(moved.date("01/01/80"), utc(1980, 1, 1));
}

TEST_F(DateFormatterTest, MonthNamesInBothLanguagesReadBack) {
  for (int month = 1; month <= 12; ++month) {
    // Midnight UTC, because the patterns carry no time of day and any other hour would be lost on
    // the way back.
    const Date date = utc(2026, month, 5);
    // In Vietnamese "tháng 1" is also the start of "tháng 10" to "tháng 12". A reader that settled
    // for the shorter name would find a digit where the comma belongs.
    for (auto [format, locale] : {std::pair{"dd MMMM yyyy", "en_US_POSIX"}, std::pair{"dd MMMM,yyyy", "vi_VN"}}) {
      auto f = formatter(format, locale, "UTC");
      EXPECT_EQ(f.date(f.string(date)), date) << f.string(date);
    }
  }
}

TEST_F(DateFormatterTest, FollowsTheDevicesZoneAndLocaleWhenItHasNone) {
  DateFormatter f;
  f.setDateFormat("dd/MM/yyyy HH:mm ZZZZZ");
  // One date on each side of the change to summer time, so that the offset must be looked up for
  // the date and not once for the zone.
  const Date winter = utc(2024, 1, 15, 12);
  const Date summer = utc(2024, 7, 15, 12);
  EXPECT_EQ(f.timeZone().identifier(), "Asia/Ho_Chi_Minh");
  EXPECT_EQ(f.string(summer), "15/07/2024 19:00 +07:00");

  // The same formatter is used before and after the change, so the device's zone has to be read at
  // each use and not kept from the first.
  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Europe/Berlin"; });
  EXPECT_EQ(f.string(winter), "15/01/2024 13:00 +01:00");
  EXPECT_EQ(f.string(summer), "15/07/2024 14:00 +02:00");

  // Local wall times read in Berlin across the start of summer time (02:00 becomes 03:00).
  DateFormatter local;
  local.setDateFormat("dd/MM/yyyy HH:mm:ss");
  // 01:59:59 is still at +01:00 and 03:00:00 is already at +02:00, so the two wall times are one
  // real second apart. On 27 October summer time has ended by noon, which gives 11:00 UTC.
  EXPECT_EQ(local.date("31/03/2024 01:59:59"), utc(2024, 3, 31, 0, 59, 59));
  EXPECT_EQ(local.date("31/03/2024 03:00:00"), utc(2024, 3, 31, 1));
  EXPECT_EQ(local.date("27/10/2024 12:00:00"), utc(2024, 10, 27, 11));
  EXPECT_EQ(local.string(utc(2024, 3, 31, 1)), "31/03/2024 03:00:00");

  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Asia/Ho_Chi_Minh"; });
  EXPECT_EQ(local.string(utc(2024, 3, 31, 1)), "31/03/2024 08:00:00");

  DateFormatter named;
  named.setDateFormat("MMMM");
  EXPECT_EQ(named.string(summer), "July");
  // The locale follows the device in the same way, again without touching the formatter.
  environment->updateDevice([](DeviceFacts& device) { device.localeIdentifier = "vi_VN"; });
  EXPECT_EQ(named.string(summer), "tháng 7");

  // A zone of its own holds whatever the device does.
  f.setTimeZone(TimeZone::make("UTC"));
  EXPECT_EQ(f.string(summer), "15/07/2024 12:00 Z");
}

TEST_F(DateFormatterTest, ShortStyleUntilAFormatIsSet) {
  DateFormatter f;
  f.setTimeZone(TimeZone::make("UTC"));
  f.setLocale(Locale("en_US"));
  f.setDateStyle(DateFormatter::Style::shortStyle);
  const Date date = utc(2026, 3, 5, 20);
  // With only a style set, dateFormat() gives the pattern the locale uses for that style, so a
  // change of locale changes the output too.
  EXPECT_EQ(f.dateFormat(), "M/d/yy");
  EXPECT_EQ(f.string(date), "3/5/26");
  f.setLocale(Locale("vi_VN"));
  EXPECT_EQ(f.string(date), "05/03/2026");
  // An explicit pattern takes over from the style, but dateStyle() still reports the style that
  // was set.
  f.setDateFormat("dd-MM-yyyy");
  EXPECT_EQ(f.string(date), "05-03-2026");
  EXPECT_EQ(f.dateStyle(), DateFormatter::Style::shortStyle);

  // With neither style nor pattern the formatter writes an empty string and reads nothing, not
  // even an empty text.
  DateFormatter none;
  EXPECT_EQ(none.string(date), "");
  EXPECT_EQ(none.date(""), std::nullopt);
}

TEST_F(DateFormatterTest, OneConfiguredFormatterServesSeveralThreads) {
  // The formatter is const and fully set up before the threads start. They then call string() and
  // date() on it at the same time without a lock.
  const auto shared = formatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "en_US_POSIX", "UTC");
  std::vector<std::thread> threads;
  // Each thread counts in its own element, and the vector is read after the joins, so the counts
  // need no lock.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The day stays within 28 so that it exists in every month. Each thread has its own year,
        // so a mix-up between threads would show: t = 2 and i = 30 give 3 July 2022, 06:00.
        const Date date = utc(2020 + t, 1 + i % 12, 1 + i % 28, i % 24);
        if (shared.date(shared.string(date)) != date) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
