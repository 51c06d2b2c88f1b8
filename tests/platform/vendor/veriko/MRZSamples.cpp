/*
 * Draws random document holders from word lists and paints their machine-readable zones as grey
 * pictures for tests. The two holder functions advance a generator that the caller owns, so what
 * they return depends on the calls made before; renderZoneSample seeds its own and draws from it
 * for the glare's place and the noise. Rendering measures the typeface, paints the scene and the
 * lines with Cairo, copies one colour channel into a grey image, and then applies light, glare,
 * blur, noise and JPEG, each on the result of the step before. The order of these steps is part of
 * the result.
 */
#include "MRZSamples.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The distribution includes both ends, hence size() - 1. With an empty list that would wrap to the
// largest size_t and index out of range, so the list needs at least one entry. The reference
// returned points into the list, which must outlive its use.
template <class T>
const T& pick(std::mt19937& random, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
}

// Both ends can be drawn: between(random, 0, 3) == 0 holds one time in four.
int between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Pads one digit to two but cuts nothing: callers keep to 0 to 99, since 100 would give three
// characters and shift the fields after it.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Gives YYMMDD, so the century is lost: a date in 1950 and one in 2050 both begin with 50.
std::string randomDate(std::mt19937& random, int firstYear, int lastYear) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = between(random, firstYear, lastYear), month = between(random, 1, 12);
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The day's upper limit depends on the month and year drawn before it, so no date is made that
  // the calendar lacks: February 2028 allows 29 days, February 2100 only 28.
  int day = between(random, 1, days[month - 1] + (month == 2 && leap ? 1 : 0));
  return twoDigits(year % 100) + twoDigits(month) + twoDigits(day);
}

std::string randomDigits(std::mt19937& random, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += char('0' + between(random, 0, 9));
  return out;
}

// Grey levels of the printed picture, as Cairo paints them.
struct Palette {
  double ink, paper, card, table, pattern;
};

// Cairo takes each channel from 0 to 1, so level 244 becomes about 0.957. Equal channels let any
// one of them be read back later as the grey level.
void setGrey(cairo_t* cr, double level) { cairo_set_source_rgb(cr, level / 255, level / 255, level / 255); }

// Blurs along rows and then along columns, which for a Gaussian comes to the same as a square
// kernel, apart from rounding to bytes between the passes, at far fewer products per pixel. Sigma
// must be above zero because the weights divide by it.
void gaussianBlur(GreyImage& image, double sigma) {
  // Three sigmas to each side hold nearly all of the curve's weight: sigma 1.2 gives radius 4 and
  // so nine weights.
  int radius = int(std::ceil(sigma * 3));
  std::vector<double> kernel;
  double sum = 0;
  // The minus binds to the first i, so the exponent is -(i squared) over twice sigma squared and
  // no weight exceeds 1. emplace_back returns the new element, which is added to the sum in the
  // same step.
  for (int i = -radius; i <= radius; ++i) sum += kernel.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
  // With weights that sum to 1, an even area keeps its grey level instead of growing lighter or
  // darker.
  for (auto& k : kernel) k /= sum;
  // Each pass writes to a buffer of its own, because a pixel's neighbours must still be unblurred
  // in that direction when they are read. The second call then works on the pixels the first one
  // stored.
  auto pass = [&](bool horizontal) {
    std::vector<uint8_t> out(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        double value = 0;
        for (int i = -radius; i <= radius; ++i) {
          // Beyond an edge the edge pixel is repeated: column -2 reads column 0. Leaving such
          // pixels out would darken the borders, as the weights would no longer sum to 1.
          int sx = horizontal ? std::clamp(x + i, 0, image.width - 1) : x;
          int sy = horizontal ? y : std::clamp(y + i, 0, image.height - 1);
          value += kernel[size_t(i + radius)] * image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)];
        }
        // Rounding rather than cutting off keeps the two passes from darkening the picture. lround
        // returns a long, so the limits must be longs too for std::clamp to accept them.
        out[size_t(y) * size_t(image.width) + size_t(x)] = uint8_t(std::clamp(std::lround(value), 0L, 255L));
      }
    image.pixels = std::move(out);
  };
  pass(true);
  pass(false);
}

}  // namespace

// Both formats start from the same draws, and the passport carries the holder's 12-digit number as
// well. The given names are one middle name, a second in one case out of four, and a last one.
ZoneFields randomVietnameseDocument(std::mt19937& random, MRZFormat format) {
  static const std::vector<std::string> surnames = {"NGUYEN", "TRAN", "LE",    "PHAM", "HOANG", "HUYNH", "PHAN",  "VU",
                                                    "VO",     "DANG", "BUI",   "DO",   "HO",    "NGO",   "DUONG", "LY",
                                                    "TRINH",  "DINH", "LUONG", "CHAU", "KHUC",  "TON"};
  static const std::vector<std::string> middles = {"VAN",  "THI", "DUC", "MINH", "NGOC", "THANH", "HOANG", "QUOC",
                                                   "XUAN", "KIM", "HUU", "GIA",  "BAO",  "ANH",   "CONG",  "KHANH"};
  static const std::vector<std::string> givens = {
      "AN",   "BINH", "CUONG", "DUNG", "HA",  "HAI",  "HANH",   "HIEU",  "HOA", "HUNG",  "HUONG", "KHOA",
      "LAN",  "LINH", "LONG",  "MAI",  "NAM", "NGA",  "PHUONG", "QUANG", "SON", "THAO",  "THU",   "TRANG",
      "TUAN", "VIET", "XUAN",  "YEN",  "CHI", "PHUC", "KIEN",   "TIEN",  "SEN", "ESTER", "KHA",   "RIN"};
  std::string given = pick(random, middles);
  if (between(random, 0, 3) == 0) given += " " + pick(random, middles);
  given += " " + pick(random, givens);
  std::string surname = pick(random, surnames);
  std::string birth = randomDate(random, 1950, 2005), expiry = randomDate(random, 2025, 2040);
  std::string sex = between(random, 0, 1) ? "F" : "M";
  // Birth years run from 1950 to 2005, so their two digits are 50 to 99 or 00 to 05, and comparing
  // them as text with "25" tells the centuries apart. "90" gives 0 and "03" gives 2.
  int century = birth.substr(0, 2) > "25" ? 0 : 2;
  // The parts add up to 12 digits: two, one, one for century and sex, two for the birth year and
  // six at random. A woman born in 1990 may get 07, 9, 1, 90 and 001234, joined as 079190001234.
  std::string cardNumber = twoDigits(between(random, 0, 9)) + std::to_string(between(random, 1, 9)) +
                           std::to_string(century + (sex == "F" ? 1 : 0)) + birth.substr(0, 2) +
                           randomDigits(random, 6);
  if (format == MRZFormat::TD1) return vietnameseCard(cardNumber, surname, given, birth, sex, expiry);
  // Repeated entries serve as weights: C is drawn three times in ten and S twice. One letter and
  // seven digits make the eight characters of the number.
  static const std::vector<std::string> series = {"B", "C", "C", "C", "E", "K", "N", "P", "S", "S"};
  return vietnamesePassport(pick(random, series) + randomDigits(random, 7), cardNumber, surname, given, birth, sex,
                            expiry);
}

ZoneFields randomForeignDocument(std::mt19937& random, MRZFormat format) {
  // Each code is three characters wide, so a shorter one brings its own fillers, as D<< does.
  static const std::vector<std::string> states = {"UTO", "D<<", "FRA", "GBR", "NLD", "CHN", "KOR", "JPN", "USA", "CAN",
                                                  "ITA", "ESP", "THA", "SGP", "PHL", "IDN", "MYS", "KHM", "LAO", "IRL"};
  // O<BRIEN puts a filler inside a surname, where a single one parts words and does not end the
  // name.
  static const std::vector<std::string> surnames = {
      "CAO",  "QUACH", "OTIS",     "TOIVO", "OQUENDO", "DIAZ",  "GOMEZ",   "BOOTH",  "IQBAL", "LIU", "ZHOU",
      "COOK", "QUINN", "OLIVEIRA", "TIIT",  "GUO",     "SOUZA", "O<BRIEN", "DUBOIS", "QIU",   "BUI"};
  static const std::vector<std::string> givens = {"MINH MAI", "GIO",   "TOMI",  "ODILE", "IGOR",  "QIAO",  "OTTO",
                                                  "ZOE",      "LUIGI", "BOJAN", "TOIVO", "DUC",   "OTIS",  "CHLOE",
                                                  "ISOLDE",   "QUOC",  "TIEN",  "GOTTI", "DIOGO", "IDRIS", "CAO"};
  // Most of a number's letters are those a digit is taken for.
  auto alphanumeric = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      // Kinds 0 to 3 give a look-alike letter, 4 any letter and 5 to 9 a digit, so about half the
      // characters are digits.
      int kind = between(random, 0, 9);
      if (kind < 4)
        out += "GUCOISZBDQ"[between(random, 0, 9)];
      else if (kind < 5)
        out += char('A' + between(random, 0, 25));
      else
        out += char('0' + between(random, 0, 9));
    }
    return out;
  };
  ZoneFields f;
  f.format = format;
  f.issuingState = pick(random, states);
  // Three holders in four are nationals of the issuing state; for the fourth the state is drawn
  // again and may still come out the same.
  f.nationality = between(random, 0, 3) ? f.issuingState : pick(random, states);
  // Nine characters fill the number field, while shorter numbers leave fillers at its end, so
  // pictures show both.
  f.documentNumber = alphanumeric(between(random, 6, 9));
  f.birthDate = randomDate(random, 1950, 2005);
  f.expiryDate = randomDate(random, 2025, 2040);
  // The index picks one character of the literal, "<" standing for a sex that is not stated.
  f.sex = std::string(1, "MF<"[between(random, 0, 2)]);
  f.surname = pick(random, surnames);
  f.givenNames = pick(random, givens);
  if (format == MRZFormat::TD3) {
    f.documentCode = between(random, 0, 3) ? "P" : "PO";
    // A passport's optional field is 14 characters wide, so the longest draw just fills it.
    if (between(random, 0, 1)) f.optionalData1 = alphanumeric(between(random, 4, 14));
  } else {
    static const std::vector<std::string> codes = {"I", "ID", "IR", "AC", "C"};
    f.documentCode = pick(random, codes);
    // A card has two optional fields, 15 and 11 characters wide, and the upper limits of these two
    // draws match them. A field whose draw fails is left as ZoneFields starts it.
    if (between(random, 0, 1)) f.optionalData1 = alphanumeric(between(random, 4, 15));
    if (between(random, 0, 2) == 0) f.optionalData2 = alphanumeric(between(random, 3, 11));
  }
  return f;
}

// Needs at least one line, because lines.size() - 1 would wrap for an empty list, and a
// glyphHeight above zero. Positions are worked out in the document's own coordinates, and the
// margin is added when pixels are touched directly.
GreyImage renderZoneSample(const std::vector<std::string>& lines, double glyphHeight,
                           const PictureConditions& conditions, uint32_t seed) {
  std::mt19937 random(seed);
  // The values follow Palette's field order. Ink and card lie 202 levels apart in the normal
  // palette (28 and 230) but only 58 in the low-contrast one (112 and 170).
  Palette palette = conditions.lowContrast ? Palette{112, 176, 170, 120, 160} : Palette{28, 244, 230, 92, 206};

  // Measure the typeface: the font size whose capitals are `glyphHeight` tall.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  // Text can only be measured through a context, and a context needs a surface; one pixel is
  // enough, as nothing is painted on it.
  cairo_t* measure = cairo_create(probe);
  cairo_select_font_face(measure, "OCR B", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(measure, 100);
  cairo_text_extents_t capital;
  cairo_text_extents(measure, "H", &capital);
  // Capital height grows in step with font size, so one measurement at size 100 settles it. If H
  // is 70 tall there, capitals of 21 need size 100 * 21 / 70 = 30.
  double fontSize = 100 * glyphHeight / capital.height;
  cairo_set_font_size(measure, fontSize);
  double zoneWidth = 0;
  for (auto& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(measure, line.c_str(), &extents);
    // The advance counts the space around the glyphs too, so the widest line gives the room that
    // the text really takes up.
    zoneWidth = std::max(zoneWidth, extents.x_advance);
  }
  cairo_destroy(measure);
  cairo_surface_destroy(probe);
  double linePitch = glyphHeight * 1.9;
  // Line pitch runs from baseline to baseline, so n lines take n - 1 pitches and one capital:
  // three lines of 20-pixel capitals take 2 * 38 + 20 = 96.
  double zoneHeight = linePitch * double(lines.size() - 1) + glyphHeight;
  bool card = lines.size() == 3;

  // The document (or the bare zone) and, around it, what else the camera sees.
  double docWidth, docHeight, margin;
  // The document's size is worked back from the zone so that the glyph height stays as asked. A
  // card zone 900 pixels wide gives a card 1000 wide, about 631 high, with margins of 70.
  if (conditions.documentLayout) {
    docWidth = zoneWidth / (card ? 0.90 : 0.93);
    docHeight = docWidth * (card ? 54.0 / 85.6 : 88.0 / 125.0);
    margin = docWidth * 0.07;
  } else {
    docWidth = zoneWidth + 2 * glyphHeight;
    docHeight = zoneHeight + 2 * glyphHeight;
    margin = glyphHeight * 1.2;
  }
  int width = int(docWidth + 2 * margin), height = int(docHeight + 2 * margin);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // A bare zone lies on paper that fills the whole picture, so no document edge shows; with a
  // layout the table shows around the card.
  setGrey(cr, conditions.documentLayout ? palette.table : palette.paper);
  cairo_paint(cr);
  // Cairo applies the transform set last to the coordinates first. Drawing is therefore moved in
  // by the margin and then turned about the picture's centre, which keeps a tilted document in the
  // middle.
  cairo_translate(cr, width / 2.0, height / 2.0);
  cairo_rotate(cr, conditions.rotationDegrees * M_PI / 180);
  cairo_translate(cr, -width / 2.0, -height / 2.0);
  cairo_translate(cr, margin, margin);
  double zoneLeft, firstBaseline;
  if (conditions.documentLayout) {
    setGrey(cr, palette.card);
    cairo_rectangle(cr, 0, 0, docWidth, docHeight);
    cairo_fill(cr);
    // Security print: fine waves across the card.
    setGrey(cr, palette.pattern);
    cairo_set_line_width(cr, std::max(0.6, glyphHeight / 30));
    for (double y = docHeight * 0.05; y < docHeight * 0.62; y += glyphHeight * 0.8) {
      cairo_move_to(cr, 0, y);
      for (double x = 0; x <= docWidth; x += 4) cairo_line_to(cr, x, y + std::sin(x / glyphHeight) * glyphHeight / 4);
      cairo_stroke(cr);
    }
    // A block halfway between ink and card, 129 in the normal palette. It ends at 0.29 of the
    // width, left of the texts that begin at 0.34.
    setGrey(cr, (palette.ink + palette.card) / 2);
    cairo_rectangle(cr, docWidth * 0.05, docHeight * 0.08, docWidth * 0.24, docHeight * 0.45);
    cairo_fill(cr);
    setGrey(cr, palette.ink);
    // These texts use another typeface and letters outside the zone's alphabet. The font stays
    // selected in the context, so OCR B has to be set again before the zone is drawn.
    cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize * 0.8);
    const char* texts[] = {card ? "Đặc điểm nhân dạng: nốt ruồi" : "Họ và tên / Full name",
                           card ? "Ngày, tháng, năm: 15/01/2021" : "Nơi sinh / Place of birth: Hà Nội",
                           card ? "CỤC TRƯỞNG CỤC CẢNH SÁT" : "Ngày cấp / Date of issue: 15/01/2021"};
    for (int i = 0; i < 3; ++i) {
      cairo_move_to(cr, docWidth * 0.34, docHeight * (0.16 + 0.14 * i));
      cairo_show_text(cr, texts[i]);
    }
    zoneLeft = (docWidth - zoneWidth) / 2;
    // Places the last baseline 1.3 capitals above the bottom edge and steps back up from there.
    // With capitals of 20, two lines and a height of 600, the baselines are 536 and 574.
    firstBaseline = docHeight - glyphHeight * 1.3 - linePitch * double(lines.size() - 1);
  } else {
    // Leaves one capital's height free to the left and above: text is placed by its baseline, so
    // the first one lies two heights down.
    zoneLeft = glyphHeight;
    firstBaseline = glyphHeight * 2;
  }
  setGrey(cr, palette.ink);
  cairo_select_font_face(cr, "OCR B", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, fontSize);
  for (size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(cr, zoneLeft, firstBaseline + linePitch * double(i));
    cairo_show_text(cr, lines[i].c_str());
  }
  cairo_destroy(cr);
  // Cairo requires a flush before the surface's memory is read directly, as drawing may still be
  // pending.
  cairo_surface_flush(surface);

  GreyImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so each row's start is found through the stride and not through width * 4.
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // An RGB24 pixel is a native 32-bit value with green in bits 8 to 15. Everything was painted
      // in equal channels, so green alone gives the grey level.
      uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
      image.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t((pixel >> 8) & 0xFF);
    }
  cairo_surface_destroy(surface);

  if (conditions.unevenLight) {
    // Light from the top left, falling to under half at the far corner.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // t is the mean of how far right and how far down the pixel lies, 0 at the top left and
        // just under 1 at the far corner. The light is 1 at the start, about 0.66 halfway and 0.42
        // at the end.
        double t = (double(x) / width + double(y) / height) / 2;
        double light = 0.42 + 0.58 * std::pow(1 - t, 1.3);
        auto& p = image.pixels[size_t(y) * size_t(width) + size_t(x)];
        p = uint8_t(std::clamp(p * light, 0.0, 255.0));
      }
  }
  if (conditions.glare) {
    // A lamp's reflection off the laminate: a bright patch somewhere over the zone, at its middle
    // as bright as the paper.
    double cx = zoneLeft + margin + zoneWidth * std::uniform_real_distribution<double>(0.2, 0.8)(random);
    // Halfway between the first and last baselines, then up by half a capital, because the letters
    // stand on their baselines.
    double cy = firstBaseline + margin + linePitch * double(lines.size() - 1) / 2 - glyphHeight / 2;
    double radius = glyphHeight * 2.5;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
        // The wash moves each pixel toward white by 95 percent at the middle and about 35 percent
        // one radius out. Ink of 28 becomes 243 at the middle, next to paper of 244. It follows
        // the uneven light so that the light does not dim it.
        double wash = 0.95 * std::exp(-d2);
        auto& p = image.pixels[size_t(y) * size_t(width) + size_t(x)];
        p = uint8_t(std::clamp(p + (255 - p) * wash, 0.0, 255.0));
      }
  }
  // Blur has to precede the noise, or it would smooth the grain away. The test for zero also keeps
  // the kernel from dividing by a zero sigma.
  if (conditions.blurRadius > 0) gaussianBlur(image, conditions.blurRadius);
  if (conditions.noiseSigma > 0) {
    // The noise draws from the same generator as the glare, so switching glare on changes the
    // noise for the same seed.
    std::normal_distribution<double> noise(0, conditions.noiseSigma);
    for (auto& p : image.pixels) p = uint8_t(std::clamp(p + noise(random), 0.0, 255.0));
  }
  // Encoding and decoding leave the block marks of JPEG in the pixels. If either step gives
  // nothing, the picture stays as it was before.
  if (conditions.jpegQuality > 0)
    if (auto jpeg = encodeJPEG(image, conditions.jpegQuality))
      if (auto decoded = decodeImage(*jpeg)) image = std::move(*decoded);
  return image;
}
