/*
 * Makes up one holder's card or passport and draws its sides as PNG pictures. demoDocument() fills
 * the zone, the chip and the identity record from shared numbers, so the three agree with one
 * another. The render functions only place the strings they are given and leave the drawing to
 * renderPNG(); renderDemoSide() joins both halves by passing the demo zone to them.
 */
#include "platform/vendor/specimens/DemoDocuments.h"

#include "platform/vendor/specimens/MRZImage.h"
#include "platform/vendor/specimens/ZoneFields.h"

namespace {

constexpr char kCardNumber[] = "079090001234";
constexpr char kPassportNumber[] = "C1234567";

}  // namespace

DemoDocument demoDocument(bool passport) {
  DemoDocument document;
  // The zone writes dates as YYMMDD: "900115" is the dob 15/01/1990 below and "300115" the doe
  // 15/01/2030. Change both forms together, and the chip's copies too.
  document.zone =
      zoneLines(passport ? vietnamesePassport(kPassportNumber, kCardNumber, "NGUYEN", "VAN AN", "900115", "M", "300115")
                         : vietnameseCard(kCardNumber, "NGUYEN", "VAN AN", "900115", "M", "300115"));
  NFCInfo& info = document.chip.contents;
  // The lines are joined with no separator, so the length is exactly that of the zone: 90
  // characters for a card, 88 for a passport.
  for (const auto& line : document.zone) info.mrz += line;
  info.full_name = "NGUYEN VAN AN";
  info.gender = "Nam";
  info.nationality = passport ? "VNM" : "Việt Nam";
  info.dob = "15/01/1990";
  info.doe = "15/01/2030";
  info.doi = "15/01/2020";
  info.personal_number = kCardNumber;
  info.ethnic = "Kinh";
  info.religion = "Không";
  info.place_of_origin = "Hà Nội";
  info.place_of_residence = "12 Harbour Street, Quận 1, TP Hồ Chí Minh";
  info.personal_identification = "Nốt ruồi cạnh mắt trái";
  info.parent_names = "Nguyễn Văn Bình\nTrần Thị Lan";
  info.fullname_of_spouse = "Lê Thị Mai";
  info.placeOfBirth = "HA NOI";
  info.documentType = passport ? DocumentType::PASSPORT : DocumentType::CITIZEN_CARD;
  // A card's document number is its card number without the first three digits: "079090001234"
  // gives "090001234", the nine characters that a zone's number field holds.
  info.documentNumber = passport ? kPassportNumber : std::string(kCardNumber).substr(3);
  info.faceImage = drawnPortraitJPEG();
  // Taken from `info`, so the number beside the chip cannot differ from the one in its contents.
  document.chip.documentNumber = info.documentNumber;
  document.chip.birthDate = "900115";
  document.chip.expiryDate = "300115";
  // Just one of the two numbers is filled, the other stays empty; the chip's personal_number
  // carries the card number in both cases.
  document.identity.cardNumber = passport ? "" : kCardNumber;
  document.identity.passportNumber = passport ? kPassportNumber : "";
  document.identity.mobile = "84912345678";
  document.identity.email = "an.nguyen@example.com";
  return document;
}

namespace {

constexpr int kCardWidth = 760, kCardHeight = 460;

}  // namespace

Data renderCardFront(const std::string& name, const std::string& origin, const std::string& residence) {
  // Positions are fractions of the picture, sizes are pixels: 0.33 and 0.41 put the name at x
  // 250.8, y 188.6 on the 760 by 460 card.
  return renderPNG(kCardWidth, kCardHeight,
                   {{"CĂN CƯỚC CÔNG DÂN", 0.33, 0.16, 26, false},
                    {name, 0.33, 0.41, 28, false},
                    {origin, 0.33, 0.63, 26, false},
                    {residence, 0.33, 0.83, 26, false}});
}

Data renderCardBack(const std::vector<std::string>& zone) {
  std::vector<DrawnText> texts = {{"Ngày cấp 15/01/2020", 0.05, 0.30, 18, false}};
  // Three lines land at 0.62, 0.75 and 0.88 of the height, about 60 pixels apart; a fourth would
  // start at 1.01, below the picture.
  for (size_t i = 0; i < zone.size(); ++i) texts.push_back({zone[i], 0.04, 0.62 + 0.13 * double(i), 22});
  return renderPNG(kCardWidth, kCardHeight, texts);
}

Data renderPassportPage(const std::vector<std::string>& zone, const std::string& birthPlace) {
  std::vector<DrawnText> texts = {{"HỘ CHIẾU / PASSPORT", 0.33, 0.20, 26, false}, {birthPlace, 0.33, 0.50, 26, false}};
  // A passport zone's two lines sit at 0.80 and 0.91, which is y 448 and 509.6 of 560.
  for (size_t i = 0; i < zone.size(); ++i) texts.push_back({zone[i], 0.03, 0.80 + 0.11 * double(i), 20});
  return renderPNG(900, 560, texts);
}

std::optional<Data> renderDemoSide(const std::string& side) {
  if (side == "card-front") return renderCardFront("NGUYỄN VĂN AN", "Hà Nội", "Quận 1, TP Hồ Chí Minh");
  // Drawn from the same zone that the demo chip carries, so picture and chip match.
  if (side == "card-back") return renderCardBack(demoDocument(false).zone);
  if (side == "passport-page") return renderPassportPage(demoDocument(true).zone, "Hà Nội");
  return std::nullopt;
}
