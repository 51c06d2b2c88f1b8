// What an attacker, or a broken camera, hands the zone reader: texts of any length and byte,
// files that are no picture or claim a giant one, and pictures that are all zone-like text.

#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/MRZReader.h"

#include "MRZSamples.h"
#include "platform/vendor/specimens/MRZImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <random>

namespace {

std::string randomBytes(std::mt19937& random, size_t size) {
  std::string out(size, 0);
  for (auto& c : out) c = char(random());
  return out;
}

TEST(MRZHostileTest, ZoneTextsOfAnyLengthOrByteAreRefused) {
  std::mt19937 random(41);
  const std::vector<std::vector<std::string>> texts = {
      {},
      {"", ""},
      {std::string(1 << 20, 'P')},
      {randomBytes(random, 1 << 19), randomBytes(random, 1 << 19)},
      std::vector<std::string>(1 << 14, std::string(44, '<')),
      {randomBytes(random, 44), randomBytes(random, 44)},
      {randomBytes(random, 30), randomBytes(random, 30), randomBytes(random, 30)},
      {std::string(44, '\0'), std::string(44, '\0')},
      {std::string(44, '\xFF'), std::string(44, '\x80')},
      {std::string(30, '<'), std::string(30, '<'), std::string(31, '<')},
  };
  for (const auto& lines : texts) {
    auto parsed = parseMRZ(lines);
    EXPECT_FALSE(parsed.record) << lines.size() << " lines";
    EXPECT_NE(parsed.problem, MRZParseResult::Problem::none);
  }
}

// Every byte at every position of a citizen card's zone: the card's numbers and dates come back
// as printed or not at all.
TEST(MRZHostileTest, NoByteAnywhereInAZoneGivesAnotherNumberOrDate) {
  auto lines = zoneLines(vietnameseCard("079090012345", "HOANG", "VAN AN"));
  auto truth = parseMRZ(lines).record;
  ASSERT_TRUE(truth);
  int accepted = 0;
  for (size_t l = 0; l < lines.size(); ++l)
    for (size_t k = 0; k < lines[l].size(); ++k)
      for (int byte = 0; byte < 256; ++byte) {
        auto changed = lines;
        changed[l][k] = char(byte);
        auto parsed = parseMRZ(changed);
        if (!parsed.record) continue;
        ++accepted;
        EXPECT_EQ(parsed.record->cardNumber, truth->cardNumber) << l << ":" << k << " " << byte;
        EXPECT_EQ(parsed.record->documentNumber, truth->documentNumber) << l << ":" << k << " " << byte;
        EXPECT_EQ(parsed.record->birthDate, truth->birthDate) << l << ":" << k << " " << byte;
        EXPECT_EQ(parsed.record->expiryDate, truth->expiryDate) << l << ":" << k << " " << byte;
      }
  EXPECT_GT(accepted, 0) << "names and mended look-alikes still read";
}

cairo_status_t appendBytes(void* closure, const unsigned char* bytes, unsigned int length) {
  static_cast<Data*>(closure)->insert(static_cast<Data*>(closure)->end(), bytes, bytes + length);
  return CAIRO_STATUS_SUCCESS;
}

// A blank PNG of the given size: a few kilobytes for any number of pixels.
Data blankPNG(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  Data png;
  cairo_surface_write_to_png_stream(surface, appendBytes, &png);
  cairo_surface_destroy(surface);
  return png;
}

TEST(MRZHostileTest, FilesThatAreNoPictureOrClaimAGiantOneAreRefused) {
  std::mt19937 random(41);
  auto bytes = [](const std::string& text) { return Data(text.begin(), text.end()); };
  Data png = renderZone({"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"});
  Data jpeg = *encodeJPEG(*decodeImage(png), 80);
  ASSERT_TRUE(decodeImage(jpeg));
  // The JPEG's frame header claiming 8,000 by 8,000 pixels: the decoder would make them up.
  Data giantJPEG = jpeg;
  for (size_t i = 0; i + 8 < giantJPEG.size(); ++i)
    if (giantJPEG[i] == 0xFF && giantJPEG[i + 1] == 0xC0) {
      giantJPEG[i + 5] = 0x1F, giantJPEG[i + 6] = 0x40, giantJPEG[i + 7] = 0x1F, giantJPEG[i + 8] = 0x40;
      break;
    }
  auto prefixed = [&](Data head, size_t size) {
    auto tail = randomBytes(random, size);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::pair<const char*, Data> files[] = {
      {"random megabyte", bytes(randomBytes(random, 1 << 20))},
      {"PNG signature, random megabyte", prefixed(Data(png.begin(), png.begin() + 8), 1 << 20)},
      {"JPEG start, random megabyte", prefixed(Data{0xFF, 0xD8, 0xFF, 0xE0}, 1 << 20)},
      {"PNG cut in its header", Data(png.begin(), png.begin() + 30)},
      {"PNG cut in half", Data(png.begin(), png.begin() + long(png.size() / 2))},
      {"JPEG cut in its header", Data(jpeg.begin(), jpeg.begin() + 20)},
      {"PNG of 8,000 by 8,000 pixels", blankPNG(8000, 8000)},
      {"JPEG claiming 8,000 by 8,000 pixels", giantJPEG},
      {"a grey PNM", bytes("P5 40 20 255\n" + std::string(800, '\x80'))},
      {"a bitmap", bytes("BM" + std::string(100, '\0'))},
  };
  for (const auto& [name, file] : files) EXPECT_FALSE(decodeImage(file)) << name;
  EXPECT_TRUE(decodeImage(blankPNG(4000, 3000))) << "a camera's picture";
}

// The rows a picture shows, `glyphHeight` pixels tall, from the top down.
GreyImage pageOf(const std::vector<std::string>& rows, double glyphHeight) {
  std::vector<DrawnText> texts;
  int height = int(glyphHeight * 1.9 * double(rows.size() + 1));
  for (size_t i = 0; i < rows.size(); ++i)
    texts.push_back({rows[i], 0.02, glyphHeight * 1.9 * double(i + 1) / height, glyphHeight});
  return *decodeImage(renderPNG(int(glyphHeight * 36), height, texts));
}

TEST(MRZHostileTest, PicturesOfNothingOrOfZoneLikeTextAllOverAreRefused) {
  auto env = Environment::make();
  std::mt19937 random(41);
  GreyImage noise{4000, 3000, std::vector<uint8_t>(size_t(4000) * 3000)};
  for (auto& pixel : noise.pixels) pixel = uint8_t(random());
  GreyImage blobs{1600, 1600, std::vector<uint8_t>(size_t(1600) * 1600, 255)};
  for (int y = 0; y < blobs.height; ++y)
    for (int x = 0; x < blobs.width; ++x)
      if (x % 12 < 7 && y % 12 < 9) blobs.pixels[size_t(y) * 1600 + size_t(x)] = 0;
  const std::pair<const char*, GreyImage> pictures[] = {
      {"noise", noise},
      {"a grid of glyph-sized blobs", blobs},
      {"black", {800, 600, std::vector<uint8_t>(800 * 600, 0)}},
      {"a strip 100,000 pixels wide", {100000, 20, std::vector<uint8_t>(size_t(100000) * 20, 200)}},
  };
  for (const auto& [name, picture] : pictures) EXPECT_EQ(readMRZ(picture).error, VERIKOError::MRZ_NOT_FOUND) << name;

  // A page of zone-like rows, each pair a place a passport's zone could be: the reader gives up
  // after the lowest, where a zone would be, instead of reading the camera's frame to its top.
  std::vector<std::string> rows(50, std::string(44, 'M'));
  for (int i = 0; i < 6; ++i) {
    std::string row;
    for (int k = 0; k < 44; ++k) row += "ABCDEFGHIJKLNOPQRSTUVWXYZ"[random() % 25];
    rows.push_back(row);
  }
  auto read = readMRZ(pageOf(rows, 24));
  EXPECT_FALSE(read.record);
  ASSERT_FALSE(read.lines.empty());
  for (const auto& line : read.lines)
    EXPECT_EQ(line.find("MMMMMMMMMM"), std::string::npos) << line << ": read all the way up";
}

}  // namespace
