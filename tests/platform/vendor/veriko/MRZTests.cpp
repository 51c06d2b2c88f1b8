#include "platform/vendor/veriko/MRZ.h"

#include <gtest/gtest.h>

namespace {

TEST(MRZTest, CheckDigitsUseWeights731OverTheZoneAlphabet) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"L898902C3", 6},       {"740812", 2}, {"120415", 9},    {"D23145890", 7},
      {"<<<<<<", 0},          {"", 0},       {"AB2134<<<", 5}, {"l898902c3", std::nullopt},
      {"12 34", std::nullopt}};
  for (auto [field, expected] : cases) EXPECT_EQ(mrzCheckDigit(field), expected) << field;
}

TEST(MRZTest, ParsesTheSpecimensAndTheCardNumberOfACitizenCard) {
  auto passport =
      parseMRZ({"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"});
  ASSERT_TRUE(passport.record);
  EXPECT_EQ(passport.record->documentCode, "P");
  EXPECT_EQ(passport.record->issuingState, "UTO");
  EXPECT_EQ(passport.record->sex, "F");
  EXPECT_EQ(passport.record->expiryDate, "120415");
  EXPECT_FALSE(passport.record->cardNumber);

  auto card =
      parseMRZ({"IDVNM0123456784079012345678<<<", "9001158M3001156VNM<<<<<<<<<<<8", "NGUYEN<<VAN<AN<<<<<<<<<<<<<<<<"});
  ASSERT_TRUE(card.record) << card.field;
  EXPECT_EQ(card.record->format, MRZFormat::TD1);
  EXPECT_EQ(card.record->documentNumber, "012345678");
  EXPECT_EQ(card.record->cardNumber, "079012345678");
  EXPECT_EQ(card.record->surname, "NGUYEN");
  EXPECT_EQ(card.record->givenNames, "VAN AN");
}

TEST(MRZTest, LookAlikesAreRepairedAndWrongCheckDigitsNameTheirField) {
  // O for 0 in the birth date, 5 for S in the name, O for 0 in the document number.
  auto repaired =
      parseMRZ({"P<UTOERIK5SON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO74O8122F1204159ZE184226B<<<<<1O"});
  ASSERT_TRUE(repaired.record) << repaired.field;
  EXPECT_EQ(repaired.record->birthDate, "740812");
  EXPECT_EQ(repaired.record->surname, "ERIKSSON");
  EXPECT_EQ(repaired.record->lines[1], "L898902C36UTO7408122F1204159ZE184226B<<<<<10");

  const std::pair<std::vector<std::string>, const char*> broken[] = {
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}, ""},
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "X9X7X4X6X0UTO7408122F1204159ZE184226B<<<<<10"},
       "documentNumber"},
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408123F1204159ZE184226B<<<<<10"}, "birthDate"},
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204158ZE184226B<<<<<10"}, "expiryDate"},
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<11"}, "composite"},
      {{"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<5", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"},
       "composite"},
  };
  for (const auto& [lines, field] : broken) {
    if (!*field) {
      EXPECT_TRUE(parseMRZ(lines).record) << "the unbroken specimen";
      continue;
    }
    auto result = parseMRZ(lines);
    EXPECT_FALSE(result.record) << field;
    EXPECT_EQ(result.problem, MRZParseResult::Problem::checkDigit) << field;
    EXPECT_EQ(result.field, field);
  }
  EXPECT_EQ(parseMRZ({"P<UTO", "L898"}).problem, MRZParseResult::Problem::format);
  EXPECT_EQ(parseMRZ({}).problem, MRZParseResult::Problem::format);
}

TEST(MRZTest, ChipKeyAndDatesFromTypedValues) {
  EXPECT_EQ(chipAccessKey("L898902C3", "740812", "120415"), "L898902C3674081221204159");
  EXPECT_EQ(chipAccessKey("AB123", "900115", "300115"), "AB123<<<<790011583001156");
  EXPECT_EQ(yymmddFromDisplayDate("15-01-1990"), "900115");
  EXPECT_EQ(yymmddFromDisplayDate("15/01/2030"), "300115");
  for (const char* bad : {"", "1990-01-15", "32-01-1990", "15-13-1990", "1a-01-1990", "15-01/1990"})
    EXPECT_FALSE(yymmddFromDisplayDate(bad)) << bad;
  EXPECT_EQ(displayDateFromYYMMDD("900115", /*isBirthDate=*/true, 2026), "15/01/1990");
  EXPECT_EQ(displayDateFromYYMMDD("050115", /*isBirthDate=*/true, 2026), "15/01/2005");
  EXPECT_EQ(displayDateFromYYMMDD("900115", /*isBirthDate=*/false, 2026), "15/01/2090");
  EXPECT_EQ(displayDateFromYYMMDD("9O0115", true, 2026), "");
}

}  // namespace
