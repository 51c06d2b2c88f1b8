#include "platform/vendor/veriko/DocumentReader.h"

#include "platform/foundation/Environment.h"

#include "MRZImage.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> passportSpecimen = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                                   "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> cardSpecimen = {"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6",
                                               "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};

TEST(MRZReaderTest, ReadsThePassportAndCardSpecimensFromPictures) {
  auto env = Environment::make();
  auto passport = readMRZ(*decodeImage(renderZone(passportSpecimen)));
  ASSERT_TRUE(passport.record) << (passport.lines.empty() ? "" : passport.lines[0]);
  EXPECT_EQ(passport.record->format, MRZFormat::TD3);
  EXPECT_EQ(passport.record->documentNumber, "L898902C3");
  EXPECT_EQ(passport.record->surname, "ERIKSSON");
  EXPECT_EQ(passport.record->givenNames, "ANNA MARIA");
  EXPECT_EQ(passport.record->birthDate, "740812");

  auto card = readMRZ(*decodeImage(renderZone(cardSpecimen)));
  ASSERT_TRUE(card.record);
  EXPECT_EQ(card.record->format, MRZFormat::TD1);
  EXPECT_EQ(card.record->documentNumber, "D23145890");
  EXPECT_EQ(card.record->expiryDate, "120415");
}
}  // namespace

namespace {

std::string check(const std::string& field) { return std::to_string(*mrzCheckDigit(field)); }

// A citizen card's zone, built with its real check digits (or a wrong birth check).
std::vector<std::string> citizenCardZone(const std::string& cardNumber, const std::string& surname,
                                         const std::string& given, bool wrongBirthCheck = false) {
  std::string number = cardNumber.substr(3);
  std::string l1 = "IDVNM" + number + check(number) + cardNumber + "<<<";
  std::string birthCheck = wrongBirthCheck ? std::to_string((std::stoi(check("900115")) + 1) % 10) : check("900115");
  std::string l2 = "900115" + birthCheck + "M" + "300115" + check("300115") + "VNM" + std::string(11, '<');
  l2 += check(l1.substr(5) + l2.substr(0, 7) + l2.substr(8, 7) + l2.substr(18, 11));
  std::string l3 = surname + "<<" + given;
  l3 += std::string(30 - l3.size(), '<');
  return {l1, l2, l3};
}

TEST(MRZReaderTest, ACardBackPhotographGivesTheCardNumberAndBadPicturesGiveErrors) {
  auto env = Environment::make();
  auto zone = citizenCardZone("079012345678", "NGUYEN", "VAN<AN");
  // A slightly turned photograph of the card's back: printed text above, the zone at the bottom.
  std::vector<DrawnText> texts = {{"Dac diem nhan dang: not ruoi", 0.05, 0.18, 18, false},
                                  {"Ngay cap 15/01/2021", 0.05, 0.30, 18, false}};
  for (size_t i = 0; i < zone.size(); ++i) texts.push_back({zone[i], 0.04, 0.62 + 0.13 * double(i), 22});
  auto back = readMRZ(*decodeImage(renderPNG(760, 460, texts, /*angleDegrees=*/1.5)));
  ASSERT_TRUE(back.record) << (back.lines.empty() ? "no lines" : back.lines.back());
  EXPECT_EQ(back.record->cardNumber, "079012345678");
  EXPECT_EQ(back.record->givenNames, "VAN AN");

  EXPECT_EQ(readMRZ(*decodeImage(renderZone(citizenCardZone("079012345678", "NGUYEN", "VAN<AN", true)))).error,
            VERIKOError::MRZ_CHECK_DIGIT_INVALID);
  EXPECT_EQ(readMRZ(*decodeImage(renderPNG(400, 200, {{"HELLO WORLD", 0.1, 0.5, 30, false}}))).error,
            VERIKOError::MRZ_NOT_FOUND);
  EXPECT_EQ(readMRZ(GreyImage{}).error, VERIKOError::INVALID_IMAGE);
  EXPECT_EQ(readMRZ(GreyImage{100, 100, std::vector<uint8_t>(5)}).error, VERIKOError::INVALID_IMAGE);
  EXPECT_FALSE(decodeImage(Data{0x89, 'P', 'N', 'G', 1, 2, 3}));
  EXPECT_FALSE(decodeImage(Data{}));
}

TEST(MRZReaderTest, RecognisesACardFromItsPhotographs) {
  auto env = Environment::make();
  auto zone = citizenCardZone("079012345678", "NGUYEN", "VAN<AN");
  std::vector<DrawnText> backTexts;
  for (size_t i = 0; i < zone.size(); ++i) backTexts.push_back({zone[i], 0.04, 0.62 + 0.13 * double(i), 22});
  auto back = base64EncodedString(renderPNG(760, 460, backTexts));
  auto front = base64EncodedString(renderPNG(760, 460,
                                             {{"PHẠM VĂN AN", 0.33, 0.41, 28, false},
                                              {"Hà Nội", 0.33, 0.63, 26, false},
                                              {"Quận Ba Đình", 0.33, 0.83, 26, false}}));
  auto result = recogniseDocument(front, back, OCRType::CITIZEN_CARD);
  ASSERT_TRUE(result.isSuccess()) << printedName(result.error());
  const auto& data = result.value().document_data;
  EXPECT_EQ(data.document_number, "079012345678");
  EXPECT_EQ(data.birth_date, "15/01/1990");
  EXPECT_EQ(data.gender, "M");
  EXPECT_EQ(data.document_type, "CITIZEN_CARD");
  EXPECT_EQ(data.full_name, "PHẠM VĂN AN");
  EXPECT_EQ(data.place_of_origin, "Hà Nội");
  EXPECT_EQ(data.place_of_residence, "Quận Ba Đình");
  auto portrait = dataFromBase64(data.portrait_image);
  ASSERT_TRUE(portrait);
  EXPECT_EQ((*portrait)[0], 0xFF) << "a JPEG";

  EXPECT_EQ(recogniseDocument(back, "", OCRType::PASSPORT).error(), VERIKOError::INVALID_DOCUMENT_TYPE)
      << "a card's zone is no passport page";
  EXPECT_EQ(recogniseDocument(front, "", OCRType::PASSPORT).error(), VERIKOError::MRZ_NOT_FOUND);
  EXPECT_EQ(recogniseDocument("not base64 at all", back, OCRType::CITIZEN_CARD).error(), VERIKOError::INVALID_IMAGE);
  EXPECT_EQ(recogniseDocument(front, "", OCRType::CITIZEN_CARD).error(), VERIKOError::INVALID_IMAGE);
}

TEST(MRZReaderTest, RecognisesAPassportPageWithItsPlaceOfBirth) {
  auto env = Environment::make();
  std::vector<DrawnText> page = {{"Nơi sinh: Hải Phòng", 0.33, 0.50, 26, false}};
  for (size_t i = 0; i < passportSpecimen.size(); ++i)
    page.push_back({passportSpecimen[i], 0.03, 0.80 + 0.11 * double(i), 20});
  auto result = recogniseDocument(base64EncodedString(renderPNG(900, 560, page)), "", OCRType::PASSPORT);
  ASSERT_TRUE(result.isSuccess()) << printedName(result.error());
  const auto& data = result.value().document_data;
  EXPECT_EQ(data.passport_number, "L898902C3");
  EXPECT_EQ(data.document_number, "ZE184226B") << "the personal number of the zone";
  EXPECT_EQ(data.full_name, "ERIKSSON ANNA MARIA");
  EXPECT_EQ(data.birth_date, "12/08/1974");
  EXPECT_EQ(data.gender, "F");
  EXPECT_EQ(data.document_type, "PASSPORT");
  EXPECT_EQ(data.place_of_origin, "Nơi sinh: Hải Phòng");
  EXPECT_FALSE(data.portrait_image.empty());
}

}  // namespace
