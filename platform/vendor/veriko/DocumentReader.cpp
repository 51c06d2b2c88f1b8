#include "platform/vendor/veriko/DocumentReader.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

PixPtr pixFromGrey(const GreyImage& image) {
  PixPtr pix(pixCreate(image.width, image.height, 8));
  if (!pix) return nullptr;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      pixSetPixel(pix.get(), x, y, image.pixels[size_t(y) * size_t(image.width) + size_t(x)]);
  return pix;
}

/// One Tesseract engine per language, kept for the run: loading a model is the slow part. The
/// engine is not thread-safe, hence the lock around every use.
class OCREngines {
 public:
  static std::shared_ptr<OCREngines> shared() {
    return Environment::current().shared<OCREngines>([] { return std::make_shared<OCREngines>(); });
  }
  ~OCREngines() {
    for (auto& [language, engine] : engines_) engine->End();
  }

  template <class F>
  auto with(const std::string& language, F body) -> decltype(body(static_cast<tesseract::TessBaseAPI*>(nullptr))) {
    std::lock_guard lock(mutex_);
    // The recogniser's own threads only compete with each other for these small pictures, and
    // spin hard doing so when several processes read at once: one thread reads.
    omp_set_max_active_levels(0);
    auto& engine = engines_[language];
    if (!engine) {
      engine = std::make_unique<tesseract::TessBaseAPI>();
      std::vector<std::string> keys = {"load_system_dawg", "load_freq_dawg"};
      std::vector<std::string> values = {"0", "0"};
      if (language == "eng") {
        if (engine->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &keys, &values, false) != 0)
          engine.reset();
      } else if (engine->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        engine.reset();
      }
      if (engine) {
        engine->SetVariable("debug_file", "/dev/null");
        engine->SetVariable("user_defined_dpi", "300");
      }
    }
    return body(engine.get());
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines_;
};

std::string recognise(const std::string& language, Pix* pix, tesseract::PageSegMode mode, const char* whitelist) {
  return OCREngines::shared()->with(language, [&](tesseract::TessBaseAPI* api) -> std::string {
    if (!api) return "";
    api->SetPageSegMode(mode);
    api->SetVariable("tessedit_char_whitelist", whitelist ? whitelist : "");
    api->SetImage(pix);
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    return text ? std::string(text.get()) : std::string();
  });
}

std::vector<std::string> zoneLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    std::string kept;
    for (char c : line)
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<') kept += c;
    if (kept.size() >= 20) lines.push_back(kept);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n')
      flush();
    else
      line += c;
  }
  flush();
  return lines;
}

// Recognisers often miscount long filler runs: the longest run absorbs the difference.
std::string fitLength(std::string line, size_t length) {
  while (line.size() != length) {
    size_t bestStart = std::string::npos, bestLength = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] != '<') {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < line.size() && line[j] == '<') ++j;
      if (j - i > bestLength) bestStart = i, bestLength = j - i;
      i = j;
    }
    if (line.size() > length) {
      if (bestLength >= 2)
        line.erase(bestStart, 1);
      else
        line.resize(length);
    } else {
      if (bestLength >= 1)
        line.insert(bestStart, 1, '<');
      else
        line += '<';
    }
  }
  return line;
}

MRZReadResult parseCandidates(const std::vector<std::string>& lines) {
  MRZReadResult result;
  result.lines = lines;
  std::optional<VERIKOError> best = VERIKOError::MRZ_NOT_FOUND;
  auto attempt = [&](std::vector<std::string> window, size_t length) {
    for (auto& line : window) line = fitLength(line, length);
    auto parsed = parseMRZ(window);
    if (parsed.record) {
      result.record = parsed.record;
      return true;
    }
    if (parsed.problem == MRZParseResult::Problem::checkDigit) best = VERIKOError::MRZ_CHECK_DIGIT_INVALID;
    return false;
  };
  for (size_t end = lines.size(); end >= 2; --end) {
    if (end >= 3) {
      std::vector<std::string> three(lines.begin() + long(end - 3), lines.begin() + long(end));
      bool td1 = std::all_of(three.begin(), three.end(), [](auto& l) { return l.size() >= 26 && l.size() <= 34; });
      if (td1 && attempt(three, 30)) return result;
    }
    std::vector<std::string> two(lines.begin() + long(end - 2), lines.begin() + long(end));
    bool td3 = std::all_of(two.begin(), two.end(), [](auto& l) { return l.size() >= 38 && l.size() <= 50; });
    if (td3 && attempt(two, 44)) return result;
  }
  result.error = best;
  return result;
}

// The zone's filler "<" is where line recognisers stumble: long runs come back as K, E or S. The
// filler has a shape no letter or digit shares in OCR-B (its tip alone touches the left edge, in
// the middle; its right edge is open in the middle), so fillers are found by shape and only the
// runs between them go to the recogniser.
bool looksLikeFiller(Pix* band, int x, int y, int w, int h) {
  if (w < 3 || h < 5) return false;
  auto ink = [&](int px, int py) {
    l_uint32 v = 0;
    pixGetPixel(band, px, py, &v);
    return v != 0;
  };
  int edge = std::max(1, w / 5);
  int leftTop = h, leftBottom = -1;
  for (int cx = x; cx < x + edge; ++cx)
    for (int cy = y; cy < y + h; ++cy)
      if (ink(cx, cy)) leftTop = std::min(leftTop, cy - y), leftBottom = std::max(leftBottom, cy - y);
  if (leftBottom < 0) return false;
  double leftSpan = double(leftBottom - leftTop + 1) / h, leftMiddle = (leftTop + leftBottom) / 2.0 / h;
  bool rightMiddleInk = false, rightTopInk = false, rightBottomInk = false;
  for (int cx = x + w - edge; cx < x + w; ++cx)
    for (int cy = y; cy < y + h; ++cy) {
      if (!ink(cx, cy)) continue;
      double f = double(cy - y) / h;
      if (f > 0.35 && f < 0.65) rightMiddleInk = true;
      if (f <= 0.25) rightTopInk = true;
      if (f >= 0.75) rightBottomInk = true;
    }
  return leftSpan < 0.45 && leftMiddle > 0.3 && leftMiddle < 0.7 && !rightMiddleInk && rightTopInk && rightBottomInk;
}

std::vector<std::string> recogniseZoneLines(Pix* binary) {
  static const char* alphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<std::string> lines;
  int width = int(pixGetWidth(binary)), height = int(pixGetHeight(binary));
  std::vector<int> rowInk(size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      l_uint32 v = 0;
      pixGetPixel(binary, x, y, &v);
      rowInk[size_t(y)] += v != 0;
    }
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < height;) {
    if (rowInk[size_t(y)] == 0) {
      ++y;
      continue;
    }
    int start = y;
    while (y < height && rowInk[size_t(y)] > 0) ++y;
    if (y - start >= 8) bands.push_back({start, y});
  }
  for (auto [top, bottom] : bands) {
    Box* bandBox = boxCreate(0, top, width, bottom - top);
    PixPtr band(pixClipRectangle(binary, bandBox, nullptr));
    boxDestroy(&bandBox);
    if (!band) continue;
    Boxa* found = pixConnCompBB(band.get(), 8);
    if (!found) continue;
    Boxa* sorted = boxaSort(found, L_SORT_BY_X, L_SORT_INCREASING, nullptr);
    boxaDestroy(&found);
    struct Glyph {
      int x, y, w, h;
      bool filler;
    };
    std::vector<Glyph> glyphs;
    int bandHeight = bottom - top;
    for (int i = 0; i < boxaGetCount(sorted); ++i) {
      int x, y, w, h;
      boxaGetBoxGeometry(sorted, i, &x, &y, &w, &h);
      if (h < bandHeight * 0.4) continue;  // specks and accents
      // Pieces of one glyph that overlap in x belong together.
      if (!glyphs.empty() && x < glyphs.back().x + glyphs.back().w - 1) {
        auto& g = glyphs.back();
        int right = std::max(g.x + g.w, x + w), lower = std::max(g.y + g.h, y + h);
        g.x = std::min(g.x, x), g.y = std::min(g.y, y), g.w = right - g.x, g.h = lower - g.y;
        continue;
      }
      glyphs.push_back({x, y, w, h, false});
    }
    boxaDestroy(&sorted);
    if (glyphs.size() < 20) continue;
    for (auto& g : glyphs) g.filler = looksLikeFiller(band.get(), g.x, g.y, g.w, g.h);
    std::string line;
    for (size_t i = 0; i < glyphs.size();) {
      if (glyphs[i].filler) {
        line += '<';
        ++i;
        continue;
      }
      size_t j = i;
      while (j < glyphs.size() && !glyphs[j].filler) ++j;
      int left = std::max(0, glyphs[i].x - 3), right = std::min(width, glyphs[j - 1].x + glyphs[j - 1].w + 3);
      Box* runBox = boxCreate(left, 0, right - left, bandHeight);
      PixPtr run(pixClipRectangle(band.get(), runBox, nullptr));
      boxDestroy(&runBox);
      PixPtr framed(run ? pixAddBorder(run.get(), 12, 0) : nullptr);
      std::string text = framed ? recognise("eng", framed.get(), tesseract::PSM_SINGLE_LINE, alphanumerics) : "";
      std::string kept;
      for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
      line += kept;
      i = j;
    }
    lines.push_back(line);
  }
  return lines;
}

PixPtr prepareForZone(Pix* grey) {
  // Straighten, then threshold; small pictures are enlarged so the characters reach a size the
  // recogniser reads well.
  PixPtr deskewed(pixDeskew(grey, 0));
  Pix* source = deskewed ? deskewed.get() : grey;
  int width = pixGetWidth(source);
  PixPtr scaled(width < 1200 ? pixScaleGrayLI(source, 2.0f, 2.0f) : pixClone(source));
  if (!scaled) return nullptr;
  Pix* binary = nullptr;
  if (pixOtsuAdaptiveThreshold(scaled.get(), 4000, 4000, 0, 0, 0.1f, nullptr, &binary) != 0 || !binary) return nullptr;
  return PixPtr(binary);
}

PixPtr crop(Pix* pix, DocumentRegion region) {
  int w = pixGetWidth(pix), h = pixGetHeight(pix);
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

std::optional<GreyImage> decodeImage(const Data& encoded) {
  if (encoded.empty()) return std::nullopt;
  // Bad input is reported to the caller; the library's own messages would only clutter stderr.
  setMsgSeverity(L_SEVERITY_NONE);
  PixPtr pix(pixReadMem(encoded.data(), encoded.size()));
  if (!pix) return std::nullopt;
  PixPtr grey(pixConvertTo8(pix.get(), 0));
  if (!grey) return std::nullopt;
  GreyImage image;
  image.width = int(pixGetWidth(grey.get()));
  image.height = int(pixGetHeight(grey.get()));
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      l_uint32 value = 0;
      pixGetPixel(grey.get(), x, y, &value);
      image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = uint8_t(value);
    }
  return image;
}

std::optional<Data> encodeJPEG(const GreyImage& image) {
  if (!image.isValid()) return std::nullopt;
  auto pix = pixFromGrey(image);
  if (!pix) return std::nullopt;
  l_uint8* bytes = nullptr;
  size_t size = 0;
  if (pixWriteMemJpeg(&bytes, &size, pix.get(), 85, 0) != 0 || !bytes) return std::nullopt;
  Data out(bytes, bytes + size);
  lept_free(bytes);
  return out;
}

MRZReadResult readMRZ(const GreyImage& image) {
  MRZReadResult failed;
  failed.error = VERIKOError::INVALID_IMAGE;
  if (!image.isValid() || image.width < 40 || image.height < 20) return failed;
  auto grey = pixFromGrey(image);
  if (!grey) return failed;
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";
  // The zone sits at the bottom of a document; a picture of the zone alone is read whole.
  std::vector<PixPtr> attempts;
  if (image.height > image.width / 3) attempts.push_back(crop(grey.get(), {0, 0.5, 1, 0.5}));
  attempts.push_back(PixPtr(pixClone(grey.get())));
  MRZReadResult last;
  last.error = VERIKOError::MRZ_NOT_FOUND;
  for (auto& attempt : attempts) {
    if (!attempt) continue;
    auto prepared = prepareForZone(attempt.get());
    if (!prepared) continue;
    auto result = parseCandidates(recogniseZoneLines(prepared.get()));
    if (result.record) return result;
    if (result.error == VERIKOError::MRZ_NOT_FOUND)
      result = parseCandidates(zoneLines(recognise("eng", prepared.get(), tesseract::PSM_SINGLE_BLOCK, alphabet)));
    if (result.record) return result;
    if (last.error == VERIKOError::MRZ_NOT_FOUND) last = result;
  }
  return last;
}

std::string recogniseRegion(const GreyImage& image, DocumentRegion region) {
  if (!image.isValid()) return "";
  auto grey = pixFromGrey(image);
  auto part = grey ? crop(grey.get(), region) : nullptr;
  if (!part) return "";
  PixPtr scaled(pixGetWidth(part.get()) < 800 ? pixScaleGrayLI(part.get(), 2.0f, 2.0f) : pixClone(part.get()));
  if (!scaled) return "";
  return trim(recognise("vie", scaled.get(), tesseract::PSM_SINGLE_LINE, nullptr));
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
  if ((mrz.format == MRZFormat::TD3) != passport) return R::failure(VERIKOError::INVALID_DOCUMENT_TYPE);

  OcrInfo info;
  auto& data = info.document_data;
  data.document_type = rawValue(type);
  data.birth_date = displayDateFromYYMMDD(mrz.birthDate, true, currentYear());
  data.gender = mrz.sex == "<" ? "" : mrz.sex;
  if (passport) {
    data.full_name = trim(mrz.surname + " " + mrz.givenNames);
    data.passport_number = mrz.documentNumber;
    std::string personal;
    for (char c : mrz.optionalData1)
      if (c != '<') personal += c;
    data.document_number = personal.empty() ? mrz.documentNumber : personal;
    data.place_of_origin = recogniseRegion(*front, passportBirthPlaceRegion);
    data.portrait_image = portraitJPEGBase64(*front, passportPortraitRegion);
  } else {
    data.document_number = mrz.cardNumber.value_or(mrz.documentNumber);
    std::string name = recogniseRegion(*front, cardNameRegion);
    data.full_name = name.empty() ? trim(mrz.surname + " " + mrz.givenNames) : name;
    data.place_of_origin = recogniseRegion(*front, cardOriginRegion);
    data.place_of_residence = recogniseRegion(*front, cardResidenceRegion);
    data.portrait_image = portraitJPEGBase64(*front, cardPortraitRegion);
  }
  return R::success(info);
}
