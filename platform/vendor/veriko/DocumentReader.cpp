/*
 * Reads a document's data from Base64 photographs by combining two sources. recogniseDocument
 * first parses the machine-readable zone, on the front for a passport and on the back for a card,
 * and gives up if that fails; it then crops fixed regions of the front for printed text and the
 * portrait. A region that cannot be read leaves an empty string and does not fail the whole
 * result. The regions are fractions of the picture, so they meet their fields only when the
 * document fills it.
 */
#include "platform/vendor/veriko/DocumentReader.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/OCREngines.h"

#include <algorithm>

namespace {

PixPtr crop(Pix* pix, DocumentRegion region) {
  int w = pixGetWidth(pix), h = pixGetHeight(pix);
  // Fractions are cut to whole pixels, and at least one is kept so that a tiny picture does not
  // give an empty box.
  Box* box = boxCreate(int(region.x * w), int(region.y * h), std::max(1, int(region.width * w)),
                       std::max(1, int(region.height * h)));
  PixPtr part(pixClipRectangle(pix, box, nullptr));
  boxDestroy(&box);
  return part;
}

std::string trim(std::string text) {
  auto isSpace = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && isSpace(static_cast<unsigned char>(text[start]))) ++start;
  std::string out;
  for (size_t i = start; i < text.size(); ++i) out += text[i] == '\n' ? ' ' : text[i];
  return out;
}

std::optional<GreyImage> decodeBase64Image(const std::string& text) {
  auto bytes = dataFromBase64(text, Base64DecodingOptions::ignoreUnknownCharacters);
  if (!bytes || bytes->empty()) return std::nullopt;
  return decodeImage(*bytes);
}

std::string portraitJPEGBase64(const GreyImage& image, DocumentRegion region) {
  auto pix = pixFromGrey(image);
  if (!pix) return "";
  auto part = crop(pix.get(), region);
  if (!part) return "";
  l_uint8* bytes = nullptr;
  size_t size = 0;
  if (pixWriteMemJpeg(&bytes, &size, part.get(), 85, 0) != 0 || !bytes) return "";
  std::string encoded = base64EncodedString(Data(bytes, bytes + size));
  lept_free(bytes);
  return encoded;
}

int currentYear() {
  double unix = Environment::current().clock().now() + 978307200;
  return 1970 + int(unix / 31556952);
}

}  // namespace

std::string recogniseRegion(const GreyImage& image, DocumentRegion region) {
  if (!image.isValid()) return "";
  auto grey = pixFromGrey(image);
  auto part = grey ? crop(grey.get(), region) : nullptr;
  if (!part) return "";
  // Narrow crops are doubled so that Tesseract sees larger letters: 600 pixels become 1200.
  // Otherwise pixClone adds a reference, and part and scaled each hold their own.
  PixPtr scaled(pixGetWidth(part.get()) < 800 ? pixScaleGrayLI(part.get(), 2.0f, 2.0f) : pixClone(part.get()));
  if (!scaled) return "";
  return trim(recogniseText("vie", scaled.get(), tesseract::PSM_SINGLE_LINE, nullptr));
}

VERIKOResult<OcrInfo> recogniseDocument(const std::string& frontBase64, const std::string& backBase64, OCRType type) {
  using R = VERIKOResult<OcrInfo>;
  auto front = decodeBase64Image(frontBase64);
  if (!front) return R::failure(VERIKOError::INVALID_IMAGE);
  bool passport = type == OCRType::PASSPORT;
  std::optional<GreyImage> back;
  if (!passport) {
    back = decodeBase64Image(backBase64);
    if (!back) return R::failure(VERIKOError::INVALID_IMAGE);
  }
  auto zone = readMRZ(passport ? *front : *back);
  if (!zone.record) return R::failure(zone.error.value_or(VERIKOError::OCR_FAILED));
  const auto& mrz = *zone.record;
  // A TD3 zone for a card type, or a TD1 zone for a passport, is refused.
  if ((mrz.format == MRZFormat::TD3) != passport) return R::failure(VERIKOError::INVALID_DOCUMENT_TYPE);

  OcrInfo info;
  auto& data = info.document_data;
  data.document_type = rawValue(type);
  // With 2025 as the current year, YY 90 becomes 1990 and 15 becomes 2015.
  data.birth_date = displayDateFromYYMMDD(mrz.birthDate, true, currentYear());
  data.gender = mrz.sex == "<" ? "" : mrz.sex;
  if (passport) {
    data.full_name = trim(mrz.surname + " " + mrz.givenNames);
    data.passport_number = mrz.documentNumber;
    std::string personal;
    for (char c : mrz.optionalData1)
      if (c != '<') personal += c;
    // A passport may leave the personal number blank, all fillers; the passport number then stands
    // in.
    data.document_number = personal.empty() ? mrz.documentNumber : personal;
    data.place_of_origin = recogniseRegion(*front, passportBirthPlaceRegion);
    data.portrait_image = portraitJPEGBase64(*front, passportPortraitRegion);
  } else {
    // cardNumber is set only when the zone's optional data is twelve digits followed by nothing
    // but fillers.
    data.document_number = mrz.cardNumber.value_or(mrz.documentNumber);
    std::string name = recogniseRegion(*front, cardNameRegion);
    // The printed name comes first because it can hold Vietnamese diacritics, which the zone's A
    // to Z cannot.
    data.full_name = name.empty() ? trim(mrz.surname + " " + mrz.givenNames) : name;
    data.place_of_origin = recogniseRegion(*front, cardOriginRegion);
    data.place_of_residence = recogniseRegion(*front, cardResidenceRegion);
    data.portrait_image = portraitJPEGBase64(*front, cardPortraitRegion);
  }
  return R::success(info);
}
