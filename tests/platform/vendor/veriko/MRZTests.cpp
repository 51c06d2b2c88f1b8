/*
 * Checks how zones are parsed, mended or refused, together with the helpers for check digits, chip
 * keys and dates. Zones come as literal lines or from zoneLines, which builds them from a
 * ZoneFields. Tests spoil them in two ways that reach different rules: a character changed in
 * finished lines leaves the old check digits in place, while a field changed before zoneLines runs
 * gets check digits that agree with it. The shared holders are constants, and tests change copies.
 */
#include "platform/vendor/veriko/MRZ.h"

#include "MRZSamples.h"

#include <gtest/gtest.h>

namespace {

// Digits count as themselves, A to Z as 10 to 35 and "<" as 0; the products with 7, 3, 1 in turn
// are summed and the last digit kept. For 740812 that is 49 + 12 + 0 + 56 + 3 + 2 = 122, so 2. A
// character outside the alphabet gives no value, which differs from the 0 of fillers.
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
  // ASSERT ends the test here when there is no record; the lines below dereference it and could
  // not go on.
  ASSERT_TRUE(passport.record);
  EXPECT_EQ(passport.record->documentCode, "P");
  EXPECT_EQ(passport.record->issuingState, "UTO");
  EXPECT_EQ(passport.record->sex, "F");
  EXPECT_EQ(passport.record->expiryDate, "120415");
  // This passport has optional data too, ZE184226B, which must not be taken for a 12-digit card
  // number.
  EXPECT_FALSE(passport.record->cardNumber);

  // The first line holds 012345678 with its check digit 4, then 079012345678 in the optional
  // field. The short number is the last nine digits of the long one, a rule that a later test
  // breaks on purpose.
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
  // The lines handed back are the mended ones: 0 replaces O both in the birth date and in the last
  // position, the composite check digit.
  EXPECT_EQ(repaired.record->lines[1], "L898902C36UTO7408122F1204159ZE184226B<<<<<10");

  // Each row pairs the lines with the field that must be blamed. X9X7X4X6X has check digit 5 where
  // the line says 0. A wrong digit for number or date upsets the composite too, which covers it,
  // so the narrower field has to be named; only rows whose own fields agree expect "composite".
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
    // The unbroken row goes through the same loop as a control: a parser that refused everything
    // would otherwise pass.
    if (!*field) {
      EXPECT_TRUE(parseMRZ(lines).record) << "the unbroken specimen";
      continue;
    }
    auto result = parseMRZ(lines);
    EXPECT_FALSE(result.record) << field;
    EXPECT_EQ(result.problem, MRZParseResult::Problem::checkDigit) << field;
    EXPECT_EQ(result.field, field);
  }
  // Lines of the wrong shape, or none at all, are a format problem, told apart from a failed check
  // digit.
  EXPECT_EQ(parseMRZ({"P<UTO", "L898"}).problem, MRZParseResult::Problem::format);
  EXPECT_EQ(parseMRZ({}).problem, MRZParseResult::Problem::format);
}

// The key joins number, birth and expiry, each followed by its check digit, 24 characters in all.
// A short number is first filled to nine: AB123<<<< sums to 70 + 33 + 1 + 14 + 9 = 127, giving 7.
TEST(MRZTest, ChipKeyAndDatesFromTypedValues) {
  EXPECT_EQ(chipAccessKey("L898902C3", "740812", "120415"), "L898902C3674081221204159");
  EXPECT_EQ(chipAccessKey("AB123", "900115", "300115"), "AB123<<<<790011583001156");
  EXPECT_EQ(yymmddFromDisplayDate("15-01-1990"), "900115");
  EXPECT_EQ(yymmddFromDisplayDate("15/01/2030"), "300115");
  // Besides impossible days and months, the list holds the year-first order, a letter among the
  // digits and two different separators in one date.
  for (const char* bad : {"", "1990-01-15", "32-01-1990", "15-13-1990", "1a-01-1990", "15-01/1990"})
    EXPECT_FALSE(yymmddFromDisplayDate(bad)) << bad;
  // Two digits need a century. Seen from 2026, a birth in 90 must be 1990, as 2090 is still to
  // come, while 05 can be 2005; an expiry in 90 is read as 2090.
  EXPECT_EQ(displayDateFromYYMMDD("900115", /*isBirthDate=*/true, 2026), "15/01/1990");
  EXPECT_EQ(displayDateFromYYMMDD("050115", /*isBirthDate=*/true, 2026), "15/01/2005");
  EXPECT_EQ(displayDateFromYYMMDD("900115", /*isBirthDate=*/false, 2026), "15/01/2090");
  EXPECT_EQ(displayDateFromYYMMDD("9O0115", true, 2026), "");
}

}  // namespace

namespace {

// Zones of made-up holders, with every check digit right.
const ZoneFields card = vietnameseCard("079090012345", "HOANG", "VAN AN", "900115", "M", "300115");
// The 12-digit number is the same as the card's, but here it sits in the optional data, and the
// passport has a number of its own, a letter and seven digits.
const ZoneFields passport = vietnamesePassport("C1234567", "079090012345", "HOANG", "THI MAI", "900115", "F", "300115");

// Takes the lines by value, so the caller's stay whole for the next misreading. The check digits
// remain those of the original text.
std::vector<std::string> misread(std::vector<std::string> lines, size_t line, size_t position, char as) {
  lines[line][position] = as;
  return lines;
}

TEST(MRZTest, AMisreadDigitOfTheNumberIsRefusedNeverMendedIntoAnotherNumber) {
  // Every single-digit misread of the number: the old look-alike search turned most of these
  // into a different number whose check digit happened to pass.
  for (const auto& fields : {card, passport}) {
    auto lines = zoneLines(fields);
    // The nine characters of the number start at position 5 of a card's first line and at position
    // 0 of a passport's second.
    size_t line = fields.format == MRZFormat::TD1 ? 0 : 1, start = fields.format == MRZFormat::TD1 ? 5 : 0;
    for (size_t i = 0; i < 9; ++i) {
      char original = lines[line][start + i];
      // Passes over the passport's letter and the filler after its eight characters; only digits
      // are swapped for digits here.
      if (original < '0' || original > '9') continue;
      // A single changed digit shifts the sum by 1 to 9 times 7, 3 or 1, which is never a multiple
      // of 10. A 1 read as 2 under weight 3 adds 3, so the check digit cannot agree, and the
      // parser must not look for a number that does.
      for (char digit = '0'; digit <= '9'; ++digit) {
        if (digit == original) continue;
        auto result = parseMRZ(misread(lines, line, start + i, digit));
        // The message is built only if the expectation fails, and in that case the record exists
        // to be read.
        EXPECT_FALSE(result.record) << lines[line] << " with " << digit << " at " << i << " gave "
                                    << result.record->documentNumber;
      }
    }
  }
}

TEST(MRZTest, LookAlikesAreMendedOnlyWhereTheFormatLeavesNoChoice) {
  auto cardLines = zoneLines(card), passportLines = zoneLines(passport);
  struct Case {
    std::vector<std::string> lines;
    const char* expectedNumber;  // nullptr: refused
  };
  // The first character has weight 7, so D, O and Q add 91, 168 and 182, ending in 1, 8 and 2. The
  // check digit therefore picks D when D was printed, but C adds 84, ending in 4, and none of the
  // three fits.
  const Case cases[] = {
      {misread(cardLines, 0, 5, 'O'), "090012345"} /* a card's number holds digits only */,
      {misread(cardLines, 0, 20, 'O'), "090012345"} /* and so does its 12-digit number */,
      {misread(passportLines, 1, 0, '0'), nullptr} /* 0 may be O, D or Q: the check must pick C */,
      {misread(zoneLines(vietnamesePassport("B7654321", "", "LE", "AN")), 1, 0, '8'), "B7654321"},
      {misread(zoneLines(vietnamesePassport("D7654321", "", "LE", "AN")), 1, 0, '0'), "D7654321"},
      {misread(passportLines, 1, 1, 'I'), "C1234567"} /* then seven digits */,
  };
  for (const auto& c : cases) {
    auto result = parseMRZ(c.lines);
    if (!c.expectedNumber) {
      EXPECT_FALSE(result.record) << c.lines[1];
      continue;
    }
    ASSERT_TRUE(result.record) << c.lines[0] << " " << c.lines[1] << ": " << result.field;
    EXPECT_EQ(result.record->documentNumber, c.expectedNumber);
  }
  // Both state codes have to change, or the Vietnamese pattern of one letter and seven digits
  // would still apply to the number.
  ZoneFields foreign = passport;
  foreign.issuingState = foreign.nationality = "UTO";
  foreign.documentNumber = "L898902C3";
  // Elsewhere a number may hold letters and digits alike: nothing is mended.
  EXPECT_FALSE(parseMRZ(misread(zoneLines(foreign), 1, 1, 'B')).record);
}

TEST(MRZTest, FieldsOutsideTheirAlphabetAreRefusedEvenWhenTheirCheckDigitsAgree) {
  // Changes a copy of the holder and only then builds the lines, so the check digits fit the bad
  // value and the refusal has to come from the field's own rule.
  auto with = [](ZoneFields fields, auto change) {
    change(fields);
    return zoneLines(fields);
  };
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {with(passport, [](auto& f) { f.birthDate = "H40812"; }), "birthDate"},
      {with(passport, [](auto& f) { f.birthDate = "741312"; }), "birthDate"},
      {with(card, [](auto& f) { f.birthDate = "900230"; }), "birthDate"},
      {with(card, [](auto& f) { f.expiryDate = "310229"; }), "expiryDate"},
      {with(passport, [](auto& f) { f.sex = "X"; }), "sex"},
      {with(passport, [](auto& f) { f.documentCode = "X"; }), "documentCode"},
      {with(card, [](auto& f) { f.documentCode = "P"; }), "documentCode"},
      {with(passport, [](auto& f) { f.documentCode = "I"; }), "documentCode"},
      {with(passport, [](auto& f) { f.nationality = "V#M"; }), "nationality"},
      {with(card, [](auto& f) { f.issuingState = "V-M"; }), "issuingState"},
      {with(passport, [](auto& f) { f.nationality = "YNM"; }), "nationality"} /* no such state */,
      {with(passport, [](auto& f) { f.surname = "NGUY0N"; }), "names"} /* 0 may be O, D or Q */,
      // A card whose own number is not its 12-digit number's last nine.
      {with(card, [](auto& f) { f.documentNumber = "079090013"; }), "cardNumber"},
  };
  for (const auto& [lines, field] : cases) {
    auto result = parseMRZ(lines);
    EXPECT_FALSE(result.record) << lines[0] << " " << lines[1];
    EXPECT_EQ(result.field, field) << lines[0] << " " << lines[1];
  }
  // Year 00 of a birth is taken as 2000, a leap year; taken as 1900, the same date would not
  // exist.
  EXPECT_TRUE(parseMRZ(with(card, [](auto& f) { f.birthDate = "000229"; })).record) << "29-02-2000 exists";
  EXPECT_TRUE(parseMRZ(with(passport, [](auto& f) { f.sex = "<"; })).record);
}

// No check digit covers the first line of a passport, so a shifted line can only be noticed by its
// code and state.
TEST(MRZTest, APassportsFirstLineMustOpenWithItsCodeAndState) {
  // "P<" read as one "<" and the line padded at its end: the names would shift by one.
  auto lines = zoneLines(passport);
  auto shifted = lines;
  // Both shifts keep the line at 44 characters, so its length gives nothing away.
  shifted[0] = lines[0].substr(1) + "<";
  EXPECT_FALSE(parseMRZ(shifted).record);
  // Here P stays and its filler is lost: V moves into the second place of the code and the state
  // is read from the next three letters.
  shifted[0] = "P" + lines[0].substr(2) + "<";
  EXPECT_FALSE(parseMRZ(shifted).record) << "PVNMH...: NMH names no state";
  auto read = parseMRZ(lines);
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->surname, "HOANG");
  EXPECT_EQ(read.record->givenNames, "THI MAI");
}

TEST(MRZTest, FillersReadAsLettersNeverBecomeNames) {
  // Replaces a card's name line, which no check digit covers, and fills it to 30. The field must
  // not be longer than that, or the subtraction would wrap.
  auto names = [](const std::string& field) {
    auto lines = zoneLines(card);
    lines[2] = field + std::string(30 - field.size(), '<');
    return parseMRZ(lines);
  };
  // What counts is the run before the odd letters. After four fillers K, KKE and S are dropped,
  // but after a single filler K or KK could be a name, so the line is refused. SEN also follows
  // one filler and stays, since N is no look-alike.
  const std::pair<const char*, const char*> cases[] = {
      {"HOANG<<VAN<AN", "VAN AN"},
      {"HOANG<<VAN<AN<<<<K<<KKE<<S", "VAN AN"},  // after the names only fillers: look-alikes are fillers
      {"HOANG<<VAN<AN<K<<<<", nullptr},          // a lone K where a filler run begins
      {"HOANG<<VAN<AN<KK", nullptr},
      {"HOANG<<VAN<AN<<<<X", nullptr},  // not a filler's look-alike: the line is garbled
      {"HOANG<<VAN<ANH<SEN", "VAN ANH SEN"},
  };
  for (auto [field, given] : cases) {
    auto result = names(field);
    if (!given) {
      EXPECT_FALSE(result.record) << field << " gave " << result.record->givenNames;
      continue;
    }
    ASSERT_TRUE(result.record) << field;
    EXPECT_EQ(result.record->surname, "HOANG");
    EXPECT_EQ(result.record->givenNames, given) << field;
  }
}

TEST(MRZTest, TypedDatesThatDoNotExistAreRefused) {
  // Typed years have four digits, so 29-02-1900 can be refused and 29-02-2000 accepted, though
  // both would shorten to 000229.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"31-02-1990", std::nullopt}, {"30-02-2000", std::nullopt}, {"29-02-1900", std::nullopt},
      {"31-04-2021", std::nullopt}, {"00-01-1990", std::nullopt}, {"29-02-2000", "000229"},
      {"29-02-2024", "240229"},     {"31-12-1999", "991231"},     {"30/04/2031", "310430"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(yymmddFromDisplayDate(text), expected) << text;
}

}  // namespace

namespace {

// Only where a field takes letters and digits alike must the reader tell G from 6 by shape: not
// in a Vietnamese card's numbers, nor after a Vietnamese passport number's letter.
TEST(MRZTest, MixedPositionsAreTheFieldsOfLettersAndDigitsAlike) {
  // The expected strings run parallel to the lines, "x" where letters and digits may both stand
  // and "." elsewhere. Check digits are dots even between mixed fields: a foreign card's first
  // line is 5 dots, 9 marks, 1 dot and 15 marks, which makes 30.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
       {std::string(44, '.'), std::string(9, 'x') + std::string(19, '.') + std::string(14, 'x') + ".."}},
      {zoneLines(vietnamesePassport("C7042301", "001185004321", "NGUYEN", "THI HIEU")),
       {std::string(44, '.'), std::string(28, '.') + std::string(14, 'x') + ".."}},
      {zoneLines(vietnameseCard("079012345678", "NGUYEN", "VAN AN")),
       {std::string(30, '.'), std::string(18, '.') + std::string(11, 'x') + ".", std::string(30, '.')}},
      {{"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"},
       {"....." + std::string(9, 'x') + "." + std::string(15, 'x'), std::string(18, '.') + std::string(11, 'x') + ".",
        std::string(30, '.')}},
  };
  for (const auto& [lines, mixed] : cases) {
    auto parsed = parseMRZ(lines);
    ASSERT_TRUE(parsed.record) << lines[0] << " " << parsed.field;
    EXPECT_EQ(parsed.mixedPositions, mixed) << lines[0];
  }
}

}  // namespace
