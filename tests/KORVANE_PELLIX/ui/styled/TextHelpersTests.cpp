/*
 * Checks the text helpers and the input record against fixed strings: dated signature captions,
 * the e-mail check, gender wording and the clean-up of each input field. The language and the wall
 * clock reach the helpers through shared state, so a test that depends on them sets them after
 * building its harness and before the call it checks. The e-mail test works on text alone and
 * needs no harness.
 */
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

AppHarness::Options noService() { return AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}; }

// The value comes first and the key second. The code is stored as a std::string, so what is saved
// does not hang on the caller's pointer.
void speak(const char* lang) { UserDefaults::standard().set(std::string(lang), "lang"); }

TEST(SignatureDateTest, TodaysCaptionInEachLanguagesWordOrder) {
  AppHarness harness(noService());
  // 5 March 2026, 10:00 in Ho Chi Minh City.
  harness.env().clock().setWallTime(Date::fromTimeIntervalSince1970(1772679600));
  speak("en_lang");
  // Both captions give the day two digits, but English spells the month out while Vietnamese
  // numbers it without a leading zero: 05 MARCH against 05 THÁNG 3.
  EXPECT_EQ(signatureDateTextEnglish(), "SIGNED ON DAY: 05 MARCH 2026");
  speak("vi_lang");
  // The year label goes in after the upper-casing, in the case the lookup gives it.
  EXPECT_EQ(signatureDateTextVietnamese(), "KÝ NGÀY 05 THÁNG 3 NĂM 2026");
  // Half past midnight in Ho Chi Minh City is the 5th there, though still the 4th in UTC.
  harness.env().clock().setWallTime(Date::fromTimeIntervalSince1970(1772679600 - 9 * 3600 - 30 * 60));
  // The clock now stands at 17:30 UTC on the 4th, and seven hours more make 00:30 on the 5th. A
  // caption built from the UTC day would read 04.
  EXPECT_EQ(signatureDateTextVietnamese(), "KÝ NGÀY 05 THÁNG 3 NĂM 2026");
}

TEST(EmailCheckTest, TheWholeTextMustHaveTheFormOfAnAddress) {
  // Sixty-four letters is the longest final part accepted, so the table tries that limit and one
  // letter past it.
  const std::string letters64(64, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"nguyen.van-a_1@mail.example.vn", true},
      {"a@b.co", true},
      {"a%b+c@d.org", true},
      {"a@b.c", false},                   // one letter after the last dot
      {"a@bcom", false},                  // no dot after the @
      {"a @b.com", false},                // a space anywhere
      {" a@b.com", false},                // a leading blank
      {"a@b.com ", false},                // a trailing one
      {"a@b@c.com", false},               // two @ signs
      {"@b.com", false},                  // no local part
      {"a@b.c0m", false},                 // the final part is letters only
      {"a@b." + letters64, true},         // 64 final letters
      {"a@b." + letters64 + "a", false},  // 65
      {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidEmail(text), valid) << "\"" << text << "\"";
}

TEST(GenderTextTest, CodesAndWordsInEitherLanguageAndEitherUnicodeForm) {
  AppHarness harness(noService());
  speak("vi_lang");
  const std::string nfc = "n\u1EEF";
  // The decomposed form spells ữ as u and two combining marks, so its bytes differ though it reads
  // the same. The assertion below stops the test if both forms are equal, since the two table rows
  // would then check one thing.
  const std::string nfd = decomposedStringWithCanonicalMapping(nfc);
  ASSERT_NE(nfc, nfd);
  struct Case {
    std::string input;
    bool emptyIfUnknown;
    std::string expected;
  };
  // Unknown text comes back as given, without upper-casing, unless the flag asks for an empty
  // string instead. Blanks are not trimmed before matching, which makes " male" unknown.
  const Case cases[] = {
      {"m", false, "NAM"},       {"MaLe", false, "NAM"}, {"Nam", false, "NAM"},     {"F", false, "NỮ"},
      {"female", false, "NỮ"},   {nfc, false, "NỮ"},     {nfd, false, "NỮ"},        {"N\u1EEE", false, "NỮ"},
      {" male", false, " male"}, {" male", true, ""},    {"Other", false, "Other"}, {"", false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localizedGenderText(c.input, c.emptyIfUnknown), c.expected)
        << "\"" << c.input << "\"" << (c.emptyIfUnknown ? " (empty if unknown)" : "");
}

TEST(FinalInputInfoTest, EachFieldIsNormalisedItsOwnWayAndTheGenderCodeComesFromTheUntrimmedText) {
  AppHarness harness(noService());
  speak("vi_lang");
  FinalInputInfo info("  nguyenvana \n", "  Nguyễn Văn A ", " 01/02/1990 ", "NỮ ", " 079123456789 ", "hà nội",
                      "việt nam", "kinh", "không", "đà nẵng", "số 1 phố huế");
  EXPECT_EQ(info.username, "NGUYENVANA");
  EXPECT_EQ(info.fullname, "  NGUYỄN VĂN A ") << "upper-cased, not trimmed";
  EXPECT_EQ(info.dateOfBirth, "01/02/1990");
  EXPECT_EQ(info.gender, "NỮ") << "stored trimmed";
  EXPECT_EQ(info.genderValue, std::nullopt) << "the trailing blank kept it from matching";
  EXPECT_EQ(info.idCardNumber, "079123456789");
  EXPECT_EQ(info.placeOfResidence, "HÀ NỘI");
  EXPECT_EQ(info.nationality, "VIỆT NAM");
  EXPECT_EQ(info.ethnic, "KINH");
  EXPECT_EQ(info.religion, "KHÔNG");
  EXPECT_EQ(info.placeOfOrigin, "ĐÀ NẴNG");
  EXPECT_EQ(info.address, "SỐ 1 PHỐ HUẾ");

  // The match is exact: Nam fails on its case, and MALE fails because it is a resulting code and
  // not an accepted word. The other ten arguments are fillers.
  const std::pair<const char*, std::optional<std::string>> genders[] = {
      {"NAM", "MALE"}, {"NỮ", "FEMALE"}, {"KHÁC", "OTHER"}, {"Nam", std::nullopt}, {"MALE", std::nullopt}};
  for (const auto& [gender, code] : genders)
    EXPECT_EQ(FinalInputInfo("u", "f", "d", gender, "i", "p", "n", "e", "r", "o", "a").genderValue, code) << gender;
}

}  // namespace
