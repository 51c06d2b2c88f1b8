/*
 * Draws machine-readable zones as pictures, some tilted, blurred, noisy or compressed, and checks
 * that they are read back correctly or refused. The lower tests give a picture straight to
 * readMRZ, which answers with a record or an error. The others pass base64 photographs through
 * recogniseDocument or VerikoICAO::getOCRInfo, where the zone's fields are joined by text printed
 * on the document and a portrait. Zones carry valid check digits unless a test spoils one, so a
 * refusal can be laid to the picture.
 */
#include "platform/vendor/veriko/DocumentReader.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include "MRZSamples.h"
#include "platform/uikit/UIImage.h"
#include "platform/vendor/specimens/DemoDocuments.h"
#include "platform/vendor/specimens/MRZImage.h"

#include <gtest/gtest.h>

namespace {

// Two lines of 44 characters. In the second, the number L898902C3 is followed by its check digit
// 6, the birth date 740812 by 2 and the expiry date 120415 by 9; the last digit checks these
// fields together.
const std::vector<std::string> passportSpecimen = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                                   "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
// Three lines of 30 characters: the number is in the first, the dates open the second and the name
// has the third to itself.
const std::vector<std::string> cardSpecimen = {"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6",
                                               "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};

TEST(MRZReaderTest, ReadsThePassportAndCardSpecimensFromPictures) {
  auto env = Environment::make();
  auto passport = readMRZ(*decodeImage(renderZone(passportSpecimen)));
  // A refused zone still reports the lines it read, but there may be none, hence the test for
  // empty before the first is printed.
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

// Weights 7, 3, 1 repeat over the characters and the sum is taken modulo 10: 740812 gives
// 49+12+0+56+3+2 = 122, so 2. The result is dereferenced unchecked, so the field must be one that
// mrzCheckDigit accepts.
std::string check(const std::string& field) { return std::to_string(*mrzCheckDigit(field)); }

// A citizen card's zone, built with its real check digits (or a wrong birth check).
std::vector<std::string> citizenCardZone(const std::string& cardNumber, const std::string& surname,
                                         const std::string& given, bool wrongBirthCheck = false) {
  // The document number is the card number without its first three digits: 079012345678 gives
  // 012345678, whose check digit is 4. The first line then has 5+9+1+12+3 = 30 characters.
  std::string number = cardNumber.substr(3);
  std::string l1 = "IDVNM" + number + check(number) + cardNumber + "<<<";
  // The right digit for 900115 is 8, so the wrong one is 9; the modulo keeps it a single digit.
  // The overall check below is computed over the wrong digit, so the birth date's own check is the
  // only one that fails.
  std::string birthCheck = wrongBirthCheck ? std::to_string((std::stoi(check("900115")) + 1) % 10) : check("900115");
  std::string l2 = "900115" + birthCheck + "M" + "300115" + check("300115") + "VNM" + std::string(11, '<');
  // The overall check covers the first line from its sixth character, then the birth date, the
  // expiry date and the optional data with their check digits. Sex, at position 7, and
  // nationality, at 15 to 17, are left out. It is the thirtieth character of a line that had 29.
  l2 += check(l1.substr(5) + l2.substr(0, 7) + l2.substr(8, 7) + l2.substr(18, 11));
  std::string l3 = surname + "<<" + given;
  // Surname, "<<" and given names must fit in 30 characters, since the subtraction is unsigned and
  // would wrap. NGUYEN<<VAN<AN takes 14 and gets 16 fillers. Given names must come with "<"
  // between them already.
  l3 += std::string(30 - l3.size(), '<');
  return {l1, l2, l3};
}

TEST(MRZReaderTest, ACardBackPhotographGivesTheCardNumberAndBadPicturesGiveErrors) {
  auto env = Environment::make();
  auto zone = citizenCardZone("079012345678", "NGUYEN", "VAN<AN");
  // A slightly turned photograph of the card's back: printed text above, the zone at the bottom.
  std::vector<DrawnText> texts = {{"Dac diem nhan dang: not ruoi", 0.05, 0.18, 18, false},
                                  {"Ngay cap 15/01/2021", 0.05, 0.30, 18, false}};
  // Positions are shares of the picture's size, so the three rows stand at 0.62, 0.75 and 0.88 of
  // its height.
  for (size_t i = 0; i < zone.size(); ++i) texts.push_back({zone[i], 0.04, 0.62 + 0.13 * double(i), 22});
  auto back = readMRZ(*decodeImage(renderPNG(760, 460, texts, /*angleDegrees=*/1.5)));
  ASSERT_TRUE(back.record) << (back.lines.empty() ? "no lines" : back.lines.back());
  EXPECT_EQ(back.record->cardNumber, "079012345678");
  EXPECT_EQ(back.record->givenNames, "VAN AN");

  // A zone that was found but fails a check has its own error, apart from a picture in which no
  // zone was found.
  EXPECT_EQ(readMRZ(*decodeImage(renderZone(citizenCardZone("079012345678", "NGUYEN", "VAN<AN", true)))).error,
            VERIKOError::MRZ_CHECK_DIGIT_INVALID);
  EXPECT_EQ(readMRZ(*decodeImage(renderPNG(400, 200, {{"HELLO WORLD", 0.1, 0.5, 30, false}}))).error,
            VERIKOError::MRZ_NOT_FOUND);
  EXPECT_EQ(readMRZ(GreyImage{}).error, VERIKOError::INVALID_IMAGE);
  // The picture claims 100 by 100 pixels but brings five bytes instead of 10,000. The size has to
  // be checked against the buffer before pixels are read.
  EXPECT_EQ(readMRZ(GreyImage{100, 100, std::vector<uint8_t>(5)}).error, VERIKOError::INVALID_IMAGE);
  // These bytes begin like a PNG and then break off.
  EXPECT_FALSE(decodeImage(Data{0x89, 'P', 'N', 'G', 1, 2, 3}));
  EXPECT_FALSE(decodeImage(Data{}));
}

TEST(MRZReaderTest, RecognisesACardFromItsPhotographs) {
  auto env = Environment::make();
  auto zone = citizenCardZone("079012345678", "NGUYEN", "VAN<AN");
  std::vector<DrawnText> backTexts;
  for (size_t i = 0; i < zone.size(); ++i) backTexts.push_back({zone[i], 0.04, 0.62 + 0.13 * double(i), 22});
  auto back = base64EncodedString(renderPNG(760, 460, backTexts));
  // The front bears no labels, so the name, the place of origin and the place of residence can be
  // told apart only by where they stand. Its name differs from the zone's NGUYEN VAN AN, which
  // shows below that full_name is taken from the front.
  auto front = base64EncodedString(renderPNG(760, 460,
                                             {{"PHẠM VĂN AN", 0.33, 0.41, 28, false},
                                              {"Hà Nội", 0.33, 0.63, 26, false},
                                              {"Quận Ba Đình", 0.33, 0.83, 26, false}}));
  auto result = recogniseDocument(front, back, OCRType::CITIZEN_CARD);
  ASSERT_TRUE(result.isSuccess()) << printedName(result.error());
  const auto& data = result.value().document_data;
  EXPECT_EQ(data.document_number, "079012345678");
  // The zone's 900115 is year, month, day with a two-digit year; the result is day first with the
  // century filled in.
  EXPECT_EQ(data.birth_date, "15/01/1990");
  EXPECT_EQ(data.gender, "M");
  EXPECT_EQ(data.document_type, "CITIZEN_CARD");
  EXPECT_EQ(data.full_name, "PHẠM VĂN AN");
  EXPECT_EQ(data.place_of_origin, "Hà Nội");
  EXPECT_EQ(data.place_of_residence, "Quận Ba Đình");
  auto portrait = dataFromBase64(data.portrait_image);
  ASSERT_TRUE(portrait);
  // JPEG data starts with the byte 0xFF, while a PNG starts with 0x89.
  EXPECT_EQ((*portrait)[0], 0xFF) << "a JPEG";

  // A passport is read from the first picture alone, so the second may be empty. A zone of the
  // wrong kind and a page with no zone give different errors.
  EXPECT_EQ(recogniseDocument(back, "", OCRType::PASSPORT).error(), VERIKOError::INVALID_DOCUMENT_TYPE)
      << "a card's zone is no passport page";
  EXPECT_EQ(recogniseDocument(front, "", OCRType::PASSPORT).error(), VERIKOError::MRZ_NOT_FOUND);
  EXPECT_EQ(recogniseDocument("not base64 at all", back, OCRType::CITIZEN_CARD).error(), VERIKOError::INVALID_IMAGE);
  // A card needs both sides: an empty back is an invalid image here, though the same empty string
  // is accepted for a passport.
  EXPECT_EQ(recogniseDocument(front, "", OCRType::CITIZEN_CARD).error(), VERIKOError::INVALID_IMAGE);
}

// The registration sends its photographs as JPEG at quality 0.0, taken from the document
// camera's own JPEG: the card's back (a 22-pixel zone) and the passport page (20) still read.
TEST(MRZReaderTest, PhotographsSentAtTheSmallestJPEGStillRead) {
  auto env = Environment::make();
  // Each picture is compressed twice, first at the encoder's default quality as the camera's file,
  // then at 0.0 for sending, so the reader meets the losses of both.
  auto sent = [](const Data& png) {
    auto camera = UIImage::fromData(*encodeJPEG(*decodeImage(png)));
    return base64EncodedString(*camera->jpegData(0.0));
  };
  auto card = recogniseDocument(sent(renderCardFront("PHẠM VĂN AN", "Hà Nội", "Quận Ba Đình")),
                                sent(renderCardBack(demoDocument(false).zone)), OCRType::CITIZEN_CARD_NON_CHIP);
  ASSERT_TRUE(card.isSuccess()) << printedName(card.error());
  EXPECT_EQ(card.value().document_data.document_number, "079090001234");
  EXPECT_EQ(card.value().document_data.full_name, "PHẠM VĂN AN");
  auto page = recogniseDocument(sent(renderPassportPage(demoDocument(true).zone, "Hải Phòng")), "", OCRType::PASSPORT);
  ASSERT_TRUE(page.isSuccess()) << printedName(page.error());
  EXPECT_EQ(page.value().document_data.passport_number, "C1234567");

  auto picture = UIImage::fromData(renderCardBack(demoDocument(false).zone));
  // Equal sizes at 0.0 and 0.05 show that the lowest qualities share one floor. The next check
  // makes sure that this floor still gives a smaller file than 0.5 does.
  EXPECT_EQ(picture->jpegData(0.0)->size(), picture->jpegData(0.05)->size()) << "one lowest quality";
  EXPECT_LT(picture->jpegData(0.0)->size(), picture->jpegData(0.5)->size()) << "still the smallest file";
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
  // For a passport the two numbers part: passport_number is the zone's document number and
  // document_number its personal number. On a citizen card, document_number holds the twelve-digit
  // card number.
  EXPECT_EQ(data.document_number, "ZE184226B") << "the personal number of the zone";
  EXPECT_EQ(data.full_name, "ERIKSSON ANNA MARIA");
  EXPECT_EQ(data.birth_date, "12/08/1974");
  EXPECT_EQ(data.gender, "F");
  EXPECT_EQ(data.document_type, "PASSPORT");
  // The printed line comes back whole, with its label, and not just the place.
  EXPECT_EQ(data.place_of_origin, "Nơi sinh: Hải Phòng");
  EXPECT_FALSE(data.portrait_image.empty());
}

}  // namespace

namespace {

// The separator does not occur in a zone, so two joined texts are equal only when the lines are
// also divided alike.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& line : lines) out += (out.empty() ? "" : "|") + line;
  return out;
}

TEST(MRZReaderTest, HardPicturesAreReadExactlyOrRefusedNeverMisread) {
  auto env = Environment::make();
  // Starts from default conditions and applies one change, so each case names only what makes its
  // picture hard. Both parameters are generic because every lambda passed in has a type of its
  // own.
  auto with = [](auto change) {
    PictureConditions c;
    change(c);
    return c;
  };
  struct Case {
    ZoneFields fields;
    double glyphHeight;
    PictureConditions conditions;
    // True demands a correct reading; false also allows a refusal. Neither allows a record with a
    // wrong character.
    bool exact;  // else it may be refused, never misread
  };
  const Case cases[] = {
      {vietnameseCard("079090012345", "HOANG", "VAN AN"), 24, with([](auto& c) { c.rotationDegrees = 3; }), true},
      {vietnamesePassport("C7042301", "001185004321", "NGUYEN", "THI HIEU"), 24,
       with([](auto& c) { c.unevenLight = true; }), true},
      {vietnameseCard("038201009876", "TRAN", "DUC KHANH", "010203", "M", "410203"), 24,
       with([](auto& c) { c.lowContrast = true; }), true},
      {vietnamesePassport("B5206813", "079301002468", "LE", "MINH HAI", "011231", "F", "320101"), 24,
       with([](auto& c) { c.documentLayout = true, c.rotationDegrees = -2; }), true},
      {vietnameseCard("046195001357", "PHAM", "QUOC TUAN", "950707", "M", "350707"), 24,
       with([](auto& c) { c.rotationDegrees = 2, c.jpegQuality = 60, c.noiseSigma = 15; }), true},
      // Blur rounds D into O and I into T where no check digit looks.
      {vietnameseCard("001090054321", "DO", "THI DUNG", "900512", "F", "300512"), 20,
       with([](auto& c) { c.blurRadius = 2; }), false},
      {vietnamesePassport("N1234567", "", "DINH", "HOANG KHOI"), 16,
       with([](auto& c) { c.documentLayout = true, c.blurRadius = 1, c.noiseSigma = 25, c.jpegQuality = 35; }), false},
  };
  for (const auto& c : cases) {
    auto lines = zoneLines(c.fields);
    auto read = readMRZ(renderZoneSample(lines, c.glyphHeight, c.conditions, 7));
    // A returned record must match every line whatever the case, names included, as no check digit
    // covers those. Only when there is no record does `exact` decide.
    if (read.record)
      EXPECT_EQ(joined(read.record->lines), joined(lines)) << "a misread returned as a zone";
    else
      EXPECT_FALSE(c.exact) << joined(lines) << " refused: " << joined(read.lines);
  }

  // The passport's "P" lost: the line starts one glyph late and must not read shifted.
  auto lines = zoneLines(vietnamesePassport("C7042301", "", "HOANG", "VAN AN"));
  // The second line stays whole, so only the first is a character short.
  lines[0] = lines[0].substr(1);
  EXPECT_FALSE(readMRZ(renderZoneSample(lines, 24, {}, 7)).record);
}

// A card or passport page photographed for the photo road: the zone at the bottom, as the
// framework's own pictures are laid out.
std::string documentPhoto(const std::vector<std::string>& zone, double glyphHeight = 24) {
  PictureConditions conditions;
  conditions.documentLayout = true;
  auto image = renderZoneSample(zone, glyphHeight, conditions, 3);
  return base64EncodedString(*encodeJPEG(image, 90));
}

TEST(MRZReaderTest, OCRInfoReadsEveryDocumentKindOfThePhotoRoad) {
  auto env = Environment::make();
  // The callback below writes `result` without a lock while the main run loop polls it, so both
  // have to happen on the main thread.
  VerikoBackend::shared()->setCompletionsOnMain(true);
  auto card = documentPhoto(zoneLines(vietnameseCard("079090012345", "HOANG", "VAN AN")));
  // The older identity card: a nine-digit number and nothing in the optional data.
  ZoneFields older = vietnameseCard("079090012345", "LE", "THI HOA", "750304", "F", "350304");
  // The builder was given a twelve-digit number; these two lines put a nine-digit one in its place
  // and clear the optional data. They come before zoneLines, so the zone is written from the
  // changed fields. The reader then has to report the document number, with no card number to
  // prefer.
  older.documentNumber = "025123456";
  older.optionalData1 = "";
  auto identityCard = documentPhoto(zoneLines(older));
  auto passport = documentPhoto(zoneLines(vietnamesePassport("C7042301", "001185004321", "NGUYEN", "THI HIEU")));
  struct Case {
    std::string front, back;
    OCRType type;
    // When this is set, the test compares the error alone and the remaining fields go unused.
    std::optional<VERIKOError> error;
    const char* documentNumber;
    const char* passportNumber;
    const char* birthDate;
    const char* gender;
  };
  // The card cases use one zone picture for both sides, so printed names are not compared here.
  // The last two fail for different reasons: a passport page given as a card's back is the wrong
  // type of document, while an empty back is no image.
  const Case cases[] = {
      {card, card, OCRType::CITIZEN_CARD, std::nullopt, "079090012345", "", "15/01/1990", "M"},
      {card, card, OCRType::CITIZEN_CARD_NON_CHIP, std::nullopt, "079090012345", "", "15/01/1990", "M"},
      {identityCard, identityCard, OCRType::IDENTITY_CARD, std::nullopt, "025123456", "", "04/03/1975", "F"},
      {passport, "", OCRType::PASSPORT, std::nullopt, "001185004321", "C7042301", "15/01/1990", "F"},
      {card, passport, OCRType::CITIZEN_CARD_NON_CHIP, VERIKOError::INVALID_DOCUMENT_TYPE, "", "", "", ""},
      {card, "", OCRType::IDENTITY_CARD, VERIKOError::INVALID_IMAGE, "", "", "", ""},
  };
  for (const auto& c : cases) {
    std::optional<VERIKOResult<OcrInfo>> result;
    // The answer may come after the call returns, and the callback refers to this round's
    // `result`. The loop therefore waits for it before moving on to the next case.
    VerikoICAO::getOCRInfo(c.front, c.back, c.type, [&](VERIKOResult<OcrInfo> r) { result = std::move(r); });
    ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return result.has_value(); }));
    if (c.error) {
      EXPECT_EQ(result->error(), *c.error) << rawValue(c.type);
      // A failed result holds no value, so the field checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(result->isSuccess()) << rawValue(c.type) << ": " << printedName(result->error());
    const auto& data = result->value().document_data;
    EXPECT_EQ(data.document_type, rawValue(c.type));
    EXPECT_EQ(data.document_number, c.documentNumber) << rawValue(c.type);
    EXPECT_EQ(data.passport_number, c.passportNumber) << rawValue(c.type);
    EXPECT_EQ(data.birth_date, c.birthDate) << rawValue(c.type);
    EXPECT_EQ(data.gender, c.gender) << rawValue(c.type);
    EXPECT_FALSE(data.portrait_image.empty()) << rawValue(c.type);
  }
}

}  // namespace

namespace {

// Other states' numbers and optional data mix letters and digits. On these clean pictures the
// recogniser takes G for 6, S for 8 and O for 0 or back: G and 6, S and 8 weigh the same for
// the check digits, and two O/0 swaps can cancel out. Their shapes tell them apart.
TEST(MRZReaderTest, LettersAndDigitsInOneFieldAreReadByTheirShape) {
  auto env = Environment::make();
  // Letters count from A = 10, so G is 16 and weighs like 6, and S is 28 and weighs like 8.
  // G8B3115U7 sums to 304 and 68B3115U7 to 234, and both give check digit 4. O is 24: put for 0 at
  // weights 7 and 3 it adds 168+72 = 240, which vanishes modulo 10.
  const std::pair<std::vector<std::string>, double> zones[] = {
      {{"P<KORDUBOIS<<QUOC<<<<<<<<<<<<<<<<<<<<<<<<<<<", "G8B3115U74KOR7201231M3702110<<<<<<<<<<<<<<<8"}, 32},
      {{"I<D<<8GC5353<<6<<<<<<<<<<<<<<<", "5307243F2907228PHL<<<<<<<<<<<6", "TOIVO<<DUC<<<<<<<<<<<<<<<<<<<<"}, 24},
      {{"C<PHLZDZSZ2Y147591U75CC02DO<<<", "7002014F3510133KHM<<<<<<<<<<<0", "BUI<<ZOE<<<<<<<<<<<<<<<<<<<<<<"}, 32},
      {{"I<D<<79714SZ1D18QD27T74204<<<<", "9402124F3809112THA<<<<<<<<<<<2", "TIIT<<TOIVO<<<<<<<<<<<<<<<<<<<"}, 20},
      {{"POGBRGUO<<IGOR<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", "20D72S0712GBR7712027M3005039OIDQ641B3F<<<<72"}, 26},
  };
  for (const auto& [lines, glyphHeight] : zones) {
    auto read = readMRZ(renderZoneSample(lines, glyphHeight, {}, 7));
    ASSERT_TRUE(read.record) << joined(lines) << " refused: " << joined(read.lines);
    // Comparing whole lines catches the swaps that leave every check digit valid.
    EXPECT_EQ(joined(read.record->lines), joined(lines));
  }
}

// Nothing checks a name. Under heavy noise the recogniser reads the I of MAI as T, in both of
// its readings: a cell that is not clearly one letter is refused.
TEST(MRZReaderTest, ANameLetterThatIsNotClearlyOneLetterIsRefused) {
  auto env = Environment::make();
  std::vector<std::string> lines = {"P<KOROLIVEIRA<<MINH<MAI<<<<<<<<<<<<<<<<<<<<<",
                                    "73HK4DGUS0IDN5703203M3505296<<<<<<<<<<<<<<<2"};
  PictureConditions noisy;
  noisy.noiseSigma = 30;
  auto read = readMRZ(renderZoneSample(lines, 16, noisy, 482808691));
  // Either a refusal or the right name passes. The message reads the record only when the check
  // fails, and it can fail only when there is a record.
  EXPECT_TRUE(!read.record || read.record->givenNames == "MINH MAI") << read.record->givenNames;
}

// The model takes an "S" opening a line and the digit after it for one "1": the cells read
// again alone.
TEST(MRZReaderTest, VietnamesePassportsOfTheSSeriesAreRead) {
  auto env = Environment::make();
  const std::pair<ZoneFields, double> passports[] = {
      {vietnamesePassport("S1767307", "043055920974", "HOANG", "THI XUAN"), 24},
      {vietnamesePassport("S1202460", "044051334181", "HOANG", "CONG SON"), 24},
      {vietnamesePassport("S7272650", "057079156909", "TRAN", "KHANH THAO"), 32},
  };
  // A lost "S" would leave the second line short and shift every field after it. The number has
  // eight characters in a field of nine, and the record must give it without the filler.
  for (const auto& [fields, glyphHeight] : passports) {
    auto lines = zoneLines(fields);
    auto read = readMRZ(renderZoneSample(lines, glyphHeight, {}, 7));
    ASSERT_TRUE(read.record) << joined(lines) << " refused: " << joined(read.lines);
    EXPECT_EQ(read.record->documentNumber, fields.documentNumber);
  }
}

// Washed out or smeared, letters turn into others: such zones are refused, never guessed.
TEST(MRZReaderTest, GlareAndHeavyBlurAreRefusedRatherThanGuessed) {
  auto env = Environment::make();
  PictureConditions glare, blur;
  // Each condition is set alone, so the two zones make four pictures, each spoiled in one way.
  glare.glare = true;
  blur.blurRadius = 2.5;
  const std::vector<std::string> zones[] = {
      {"P<KORDUBOIS<<QUOC<<<<<<<<<<<<<<<<<<<<<<<<<<<", "G8B3115U74KOR7201231M3702110<<<<<<<<<<<<<<<8"},
      zoneLines(vietnameseCard("001090054321", "DO", "THI DUNG", "900512", "F", "300512")),
  };
  for (const auto& lines : zones)
    for (const auto& conditions : {glare, blur}) {
      auto read = readMRZ(renderZoneSample(lines, 24, conditions, 11));
      // A refusal is a right answer here, so only a returned record is compared. The first zone is
      // also in the test of clean pictures above, where it has to be read.
      if (!read.record) continue;
      EXPECT_EQ(joined(read.record->lines), joined(lines)) << "a misread returned as a zone";
    }
}

}  // namespace
