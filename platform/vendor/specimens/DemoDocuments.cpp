#include "platform/vendor/specimens/DemoDocuments.h"

#include "platform/vendor/specimens/ZoneFields.h"
#include "platform/vendor/veriko/GreyImage.h"

namespace {

constexpr char kCardNumber[] = "079090001234";
constexpr char kPassportNumber[] = "C1234567";

/// A plain drawn face: a light oval on grey with eyes and a mouth, enough to show where the
/// chip's photograph goes.
std::vector<uint8_t> faceJPEG() {
  GreyImage image{150, 200, std::vector<uint8_t>(150 * 200, 90)};
  auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
  };
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint8_t& p = image.pixels[size_t(y) * 150 + size_t(x)];
      if (inside(x, y, 75, 200, 70, 45)) p = 60;                             // shoulders
      if (inside(x, y, 75, 95, 45, 60)) p = 210;                             // face
      if (inside(x, y, 58, 85, 6, 4) || inside(x, y, 92, 85, 6, 4)) p = 30;  // eyes
      if (inside(x, y, 75, 125, 16, 4)) p = 80;                              // mouth
    }
  auto jpeg = encodeJPEG(image);
  return jpeg ? std::vector<uint8_t>(jpeg->begin(), jpeg->end()) : std::vector<uint8_t>();
}

}  // namespace

DemoDocument demoDocument(bool passport) {
  DemoDocument document;
  document.zone =
      zoneLines(passport ? vietnamesePassport(kPassportNumber, kCardNumber, "NGUYEN", "VAN AN", "900115", "M", "300115")
                         : vietnameseCard(kCardNumber, "NGUYEN", "VAN AN", "900115", "M", "300115"));
  NFCInfo& info = document.chip.contents;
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
  info.documentNumber = passport ? kPassportNumber : std::string(kCardNumber).substr(3);
  info.faceImage = faceJPEG();
  document.chip.documentNumber = info.documentNumber;
  document.chip.birthDate = "900115";
  document.chip.expiryDate = "300115";
  document.identity.cardNumber = passport ? "" : kCardNumber;
  document.identity.passportNumber = passport ? kPassportNumber : "";
  document.identity.mobile = "84912345678";
  document.identity.email = "an.nguyen@example.com";
  return document;
}
