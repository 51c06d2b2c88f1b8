/*
 * Checks time zones made from a name, from a fixed offset and from the device setting. Named zones
 * are asked for their offset at a given date, because daylight saving changes it, while fixed ones
 * must answer the same all year. Only the last test makes an Environment, since it alone depends
 * on the device.
 */
#include "platform/foundation/TimeZone.h"

#include "platform/foundation/Environment.h"
#include "tests/platform/foundation/UTCDate.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeZoneTest, OffsetFollowsTheZonesRulesIncludingDaylightSaving) {
  struct Case {
    const char* identifier;
    Date date;
    int seconds;
    bool daylightSaving;
  };
  // The two Berlin dates in March are one minute apart: 00:59 still has 3600 seconds, and 01:00
  // already has 7200. Zones west of Greenwich have negative offsets.
  const Case cases[] = {
      {"UTC", utc(2024, 7, 1), 0, false},
      {"Asia/Ho_Chi_Minh", utc(2024, 1, 1), 7 * 3600, false},
      {"Asia/Ho_Chi_Minh", utc(2024, 7, 1), 7 * 3600, false},
      {"Europe/Berlin", utc(2024, 1, 15), 3600, false},
      {"Europe/Berlin", utc(2024, 7, 15), 7200, true},
      // Summer time starts at 01:00 UTC on the last Sunday of March.
      {"Europe/Berlin", utc(2024, 3, 31, 0, 59), 3600, false},
      {"Europe/Berlin", utc(2024, 3, 31, 1, 0), 7200, true},
      {"America/New_York", utc(2024, 1, 15), -5 * 3600, false},
      {"America/New_York", utc(2024, 7, 15), -4 * 3600, true},
  };
  for (const auto& c : cases) {
    auto zone = TimeZone::make(c.identifier);
    ASSERT_TRUE(zone) << c.identifier;
    EXPECT_EQ(zone->identifier(), c.identifier);
    EXPECT_EQ(zone->secondsFromGMT(c.date), c.seconds) << c.identifier << " " << c.date;
    EXPECT_EQ(zone->isDaylightSavingTime(c.date), c.daylightSaving) << c.identifier << " " << c.date;
  }
}

TEST(TimeZoneTest, UnknownNamesGiveNothing) {
  // The trailing space in the last name matters: names are not trimmed before the lookup.
  for (const char* name : {"", "Mars/Olympus_Mons", "Europe/Berlin "})
    EXPECT_FALSE(TimeZone::make(name)) << "'" << name << "'";
}

TEST(TimeZoneTest, FixedOffsetsAreNamedAfterTheirOffset) {
  // The name holds hours and minutes, so -(3 * 3600 + 1800) becomes "GMT-0330". Offset 0 is plain
  // "GMT" without digits.
  const std::pair<int, const char*> cases[] = {
      {0, "GMT"}, {7 * 3600, "GMT+0700"}, {-(3 * 3600 + 1800), "GMT-0330"}, {18 * 3600, "GMT+1800"}};
  for (auto [seconds, name] : cases) {
    auto zone = TimeZone::fromSecondsFromGMT(seconds);
    ASSERT_TRUE(zone) << seconds;
    EXPECT_EQ(zone->identifier(), name);
    EXPECT_EQ(zone->secondsFromGMT(utc(2024, 1, 15)), seconds);
    EXPECT_EQ(zone->secondsFromGMT(utc(2024, 7, 15)), seconds);
  }
  // The limit is 18 hours in both directions. The limit itself is accepted, as "GMT+1800" shows,
  // and one second more gives nothing.
  EXPECT_FALSE(TimeZone::fromSecondsFromGMT(18 * 3600 + 1));
  EXPECT_FALSE(TimeZone::fromSecondsFromGMT(-18 * 3600 - 1));
  EXPECT_EQ(*TimeZone::fromSecondsFromGMT(3600), *TimeZone::fromSecondsFromGMT(3600));
  // Berlin has the same offset in winter, but a zone with rules is not equal to a fixed one.
  EXPECT_FALSE(*TimeZone::fromSecondsFromGMT(3600) == *TimeZone::make("Europe/Berlin"));
}

TEST(TimeZoneTest, CurrentFollowsTheDeviceAtOnce) {
  auto environment = Environment::make();
  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Asia/Ho_Chi_Minh"; });
  // current() is called again after each update, and the new zone must show without a restart.
  EXPECT_EQ(TimeZone::current().identifier(), "Asia/Ho_Chi_Minh");
  EXPECT_EQ(TimeZone::current().secondsFromGMT(utc(2024, 7, 1)), 7 * 3600);

  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Europe/Berlin"; });
  EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
  EXPECT_EQ(TimeZone::current().secondsFromGMT(utc(2024, 7, 1)), 7200);

  // A device name nobody knows must not leave the process without a zone.
  environment->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "Nowhere/Land"; });
  // An unknown device name falls back to GMT, whereas make() gives nothing for unknown names.
  EXPECT_EQ(TimeZone::current().identifier(), "GMT");
  EXPECT_EQ(TimeZone::current().secondsFromGMT(utc(2024, 7, 1)), 0);
}

}  // namespace
