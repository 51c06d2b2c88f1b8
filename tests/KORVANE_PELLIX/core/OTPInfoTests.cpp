/*
 * Builds an OTPInfo from nothing, from a complete object and from unfit JSON, then compares the
 * members. The defaults seen in the first are what the unfit input must leave behind.
 */
#include "KORVANE_PELLIX/core/OTPInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(OTPInfoTest, ReadsEachKeyOnlyWithItsOwnType) {
  const OTPInfo fresh;
  EXPECT_EQ(fresh.separator, "");
  EXPECT_EQ(fresh.leng, 0);
  EXPECT_FALSE(fresh.isEmptyFormat);

  // The numbers differ so that a mixed-up key shows, and leng is 8, not 3 + 4 = 7, so it cannot be
  // a sum.
  const OTPInfo full(JSON{{"separator", "-"},
                          {"lengLeft", 3},
                          {"lengRight", 4},
                          {"leng", 8},
                          {"duration", 30},
                          {"isEmptyFormat", true},
                          {"requestID", "r-1"}});
  EXPECT_EQ(full.separator, "-");
  EXPECT_EQ(full.leftLeng, 3);
  EXPECT_EQ(full.rightLeng, 4);
  EXPECT_EQ(full.leng, 8);
  EXPECT_EQ(full.duration, 30);
  EXPECT_TRUE(full.isEmptyFormat);
  EXPECT_EQ(full.requestID, "r-1");

  // The field names are not the keys, and a value of another type keeps the default.
  const OTPInfo odd(JSON{{"leftLeng", 3},
                         {"rightLeng", 3},
                         {"leng", "7"},
                         {"duration", 1.5},
                         {"isEmptyFormat", "true"},
                         {"separator", 0},
                         {"requestID", nullptr}});
  EXPECT_EQ(odd.leftLeng, 0);
  EXPECT_EQ(odd.rightLeng, 0);
  // The text "7" is not parsed into a number.
  EXPECT_EQ(odd.leng, 0);
  // 1.5 is refused, not cut to 1.
  EXPECT_EQ(odd.duration, 0);
  EXPECT_FALSE(odd.isEmptyFormat);
  EXPECT_EQ(odd.separator, "");
  EXPECT_EQ(odd.requestID, "");
  EXPECT_EQ(OTPInfo(JSON::array({1, 2})).leng, 0) << "not an object";
}

}  // namespace
