/*
 * Scores how closely pictures of single characters match the OCR-B glyphs of the installed font. A
 * font file found through fontconfig is opened with FreeType, glyphs are rendered at a given
 * capital height and blurred to imitate print, and the results are kept in maps for reuse. A
 * caller first passes a zone's cells to `measure`, which estimates the capital height and blur of
 * the print, then hands that `Print` to `likeness` to score candidate characters for one cell.
 * Both compare through `Field` and `correlation`. The FreeType face and the maps are shared state,
 * so both public calls take the mutex before touching them, and the helpers beneath them take no
 * lock themselves.
 */
#include "platform/vendor/veriko/OCRBShapes.h"

#include "platform/foundation/Environment.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

struct OCRBShapes::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  long capitalUnits = 0;  // the height of "H" in font units

  // The face goes before the library, because FT_Done_FreeType also frees the faces opened from
  // it. The null checks let a half-opened `Face` be dropped on an early return.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Holds both stages of a shape: plain coverage from 0 to 1 out of `outline`, and the blurred,
// zero-mean, unit-norm form out of `printed`. Only the second may be given to `correlation`.
struct OCRBShapes::Outline {
  int width = 0, height = 0;
  std::vector<float> value;  // row-major
  double centreX = 0, centreY = 0;
};

namespace {

// The regular OCR-B face, as fontconfig finds it installed; nothing when another face would stand
// in for it.
std::string ocrBFile() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return "";
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("OCR B:style=Regular"));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFontMatch answers with the nearest font it has, even when the requested family is absent,
    // so the family name is compared before the path is accepted.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* family = nullptr;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), "OCR B") == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    // The family and path strings belong to the matched pattern; the path has been copied into
    // `file` before the pattern is destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace

std::shared_ptr<OCRBShapes> OCRBShapes::shared() {
  return Environment::current().shared<OCRBShapes>([]() -> std::shared_ptr<OCRBShapes> {
    auto file = ocrBFile();
    if (file.empty()) return nullptr;
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0 || FT_New_Face(face->library, file.c_str(), 0, &face->face) != 0)
      return nullptr;
    // FT_LOAD_NO_SCALE gives metrics in font units and needs no size set on the face. Refusing a
    // height of zero or less here is what makes the later divisions by `capitalUnits` sound.
    if (FT_Load_Char(face->face, 'H', FT_LOAD_NO_SCALE) != 0) return nullptr;
    face->capitalUnits = face->face->glyph->metrics.height;
    if (face->capitalUnits <= 0) return nullptr;
    return std::make_shared<OCRBShapes>(std::move(face));
  });
}

namespace {

bool inZoneAlphabet(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<'; }

// How far from where their centres coincide a cell and a shape are tried against each other.
constexpr int shiftReach = 2;
// The blurs tried: from a sharp print to the most the reader takes (see `maximumEdgeWidth`).
constexpr double blurs[] = {0.5, 0.8, 1.2, 1.7, 2.4, 3.4};
// Cells enough to measure a zone's print on.
constexpr size_t measuredCells = 32;

// Takes its values by copy because nth_element reorders them. They must not be empty; for an even
// count the upper middle is returned, so {20, 21, 23, 24} gives 23.
template <class T>
T middle(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A cell's picture as darkness above its paper, with paper enough around it for any placing of
// a shape, the running sums that give a window's mean and spread at once, and the centre of its
// ink.
struct Field {
  static constexpr int border = 40;
  int width = 0, height = 0;
  std::vector<float> value;
  std::vector<double> sums, squares;  // over [0, x) x [0, y), (width + 1) by (height + 1)
  double centreX = 0, centreY = 0;
  // Stays false when the picture is invalid or the ink is empty, in which case the centre means
  // nothing and the field must not be compared.
  bool valid = false;

  explicit Field(const OCRBShapes::Sample& cell) {
    const GreyImage& picture = *cell.picture;
    const InkImage& ink = *cell.ink;
    if (!picture.isValid() || ink.width <= 0 || ink.height <= 0) return;
    width = picture.width + 2 * border, height = picture.height + 2 * border;
    // Paper brightness is the 85th percentile of the pixels: of 1000 pixels, the one at index 850
    // in sorted order. A few glaring pixels thus don't set the level, and whatever is brighter
    // than it counts as zero darkness.
    std::vector<uint8_t> sorted = picture.pixels;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() * 85 / 100), sorted.end());
    float paper = sorted[sorted.size() * 85 / 100];
    value.assign(size_t(width) * size_t(height), 0.0f);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        value[size_t(y + border) * size_t(width) + size_t(x + border)] =
            std::max(0.0f, paper - float(picture.at(x, y)));
    // The extra row and column of zeros at the top and left let the running sums and `windowSum`
    // work at the edges without special cases.
    sums.assign(size_t(width + 1) * size_t(height + 1), 0.0);
    squares = sums;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double v = value[size_t(y) * size_t(width) + size_t(x)];
        size_t at = size_t(y + 1) * size_t(width + 1) + size_t(x + 1), up = at - size_t(width + 1);
        sums[at] = v + sums[at - 1] + sums[up] - sums[up - 1];
        squares[at] = v * v + squares[at - 1] + squares[up] - squares[up - 1];
      }
    size_t count = 0;
    for (int y = 0; y < ink.height; ++y)
      for (int x = 0; x < ink.width; ++x)
        if (ink.at(x, y)) centreX += x, centreY += y, ++count;
    if (!count) return;
    // Ink coordinates start at the ink's own corner, so its offset in the picture and the paper
    // border are added to bring the centre into field coordinates.
    centreX = centreX / double(count) + cell.inkLeft + border, centreY = centreY / double(count) + cell.inkTop + border;
    valid = true;
  }
  // Over the window from (x, y), `w` by `h`, inside the field.
  double windowSum(const std::vector<double>& table, int x, int y, int w, int h) const {
    auto at = [&](int px, int py) { return table[size_t(py) * size_t(width + 1) + size_t(px)]; };
    // The corner above and to the left is subtracted twice by the two strips, so it is added back
    // once. Four lookups give the sum whatever the window's size.
    return at(x + w, y + h) - at(x, y + h) - at(x + w, y) + at(x, y);
  }
};

// The correlation of the cell with a zero-mean, unit-norm shape, at the best of the placings
// around the one that puts their centres together.
double correlation(const Field& cell, const OCRBShapes::Outline& model) {
  int baseX = int(std::lround(cell.centreX - model.centreX)), baseY = int(std::lround(cell.centreY - model.centreY));
  // -1 is the lowest value a correlation can have, and is what comes back when no placing fits in
  // the field or each window tried is flat.
  double best = -1;
  double n = double(model.width) * model.height;
  for (int dy = -shiftReach; dy <= shiftReach; ++dy)
    for (int dx = -shiftReach; dx <= shiftReach; ++dx) {
      int ox = baseX + dx, oy = baseY + dy;
      // A shape that would leave the field's paper lies on nothing of the cell.
      if (ox < 0 || oy < 0 || ox + model.width > cell.width || oy + model.height > cell.height) continue;
      // The window's mean needn't be subtracted from the picture here: the shape sums to zero, so
      // a constant added to the picture leaves the product unchanged.
      double dot = 0;
      for (int y = 0; y < model.height; ++y) {
        const float* row = model.value.data() + size_t(y) * size_t(model.width);
        const float* picture = cell.value.data() + size_t(oy + y) * size_t(cell.width) + size_t(ox);
        float line = 0;
        for (int x = 0; x < model.width; ++x) line += row[x] * picture[x];
        dot += line;
      }
      double sum = cell.windowSum(cell.sums, ox, oy, model.width, model.height);
      // This is the sum of squared deviations from the window's mean, not divided by the count.
      // Its root is the norm that turns `dot` into a correlation, independent of how dark the
      // print is.
      double variance = cell.windowSum(cell.squares, ox, oy, model.width, model.height) - sum * sum / n;
      if (variance > 0) best = std::max(best, dot / std::sqrt(variance));
    }
  return best;
}

}  // namespace

OCRBShapes::OCRBShapes(std::unique_ptr<Face> face) : face_(std::move(face)) {}

// Defined here, where `Face` and `Outline` are complete types, as deleting them through unique_ptr
// requires.
OCRBShapes::~OCRBShapes() = default;

// A character's height relative to "H". A failed load is remembered as 0, which `measure` takes as
// a reason to skip the cell.
double OCRBShapes::heightRatio(char character) {
  auto found = heightRatios_.find(character);
  if (found != heightRatios_.end()) return found->second;
  double ratio = 0;
  if (FT_Load_Char(face_->face, FT_ULong(character), FT_LOAD_NO_SCALE) == 0)
    ratio = double(face_->face->glyph->metrics.height) / double(face_->capitalUnits);
  return heightRatios_[character] = ratio;
}

const OCRBShapes::Outline* OCRBShapes::outline(char character, int capitalHeight) {
  auto& slot = outlines_[{capitalHeight, character}];
  if (slot) return slot.get();
  FT_Face face = face_->face;
  // Scales the em so that "H" comes out `capitalHeight` pixels tall. With 1000 units per em and an
  // "H" of 700, a height of 21 gives 30 pixels per em, passed on as 1920 in 26.6 fixed point. At
  // 72 dpi a point is a pixel.
  double pixelsPerEm = double(capitalHeight) * face->units_per_EM / double(face_->capitalUnits);
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelsPerEm * 64)), 72, 72) != 0) return nullptr;
  // Unhinted: the outline as drawn, not as nudged onto a screen's pixel grid.
  if (FT_Load_Char(face, FT_ULong(character), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return nullptr;
  // The bitmap lives in the face's glyph slot and is overwritten by the next load, so its coverage
  // is copied out.
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.rows == 0 || bitmap.width == 0) return nullptr;
  auto made = std::make_unique<Outline>();
  made->width = int(bitmap.width), made->height = int(bitmap.rows);
  made->value.resize(size_t(made->width) * size_t(made->height));
  double total = 0;
  for (int y = 0; y < made->height; ++y)
    for (int x = 0; x < made->width; ++x) {
      // Rows are stepped by `pitch`, since FreeType may pad them beyond `width`.
      float coverage = float(bitmap.buffer[long(y) * bitmap.pitch + x]) / 255.0f;
      made->value[size_t(y) * size_t(made->width) + size_t(x)] = coverage;
      made->centreX += coverage * x, made->centreY += coverage * y, total += coverage;
    }
  if (total <= 0) return nullptr;
  made->centreX /= total, made->centreY /= total;
  slot = std::move(made);
  return slot.get();
}

const OCRBShapes::Outline* OCRBShapes::printed(char character, int capitalHeight, double blur) {
  // The blur enters the key as whole hundredths, 0.5 as 50, so lookups don't hang on comparing
  // doubles. A failure below leaves the slot empty, and the next call tries again.
  auto& slot = printed_[{capitalHeight, int(std::lround(blur * 100)), character}];
  if (slot) return slot.get();
  const Outline* sharp = outline(character, capitalHeight);
  if (!sharp) return nullptr;
  // The Gaussian is cut off at three deviations: a blur of 0.5 gives a radius of 2 and five
  // weights, 3.4 gives 11 and 23.
  int radius = int(std::ceil(blur * 3));
  std::vector<float> kernel;
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel.emplace_back(std::exp(-float(i * i) / float(2 * blur * blur)));
  for (auto& k : kernel) k /= sum;
  // One pixel more than the blur reaches, so the shape keeps a rim of bare paper and dark print
  // around a character counts against the match.
  int pad = radius + 1;
  auto made = std::make_unique<Outline>();
  made->width = sharp->width + 2 * pad, made->height = sharp->height + 2 * pad;
  made->centreX = sharp->centreX + pad, made->centreY = sharp->centreY + pad;
  // A Gaussian blur separates, so rows are blurred first and columns second, which costs two short
  // passes instead of a full square of weights per pixel.
  std::vector<float> across(size_t(made->width) * size_t(sharp->height), 0.0f);
  for (int y = 0; y < sharp->height; ++y)
    for (int x = 0; x < made->width; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i) {
        int sx = x - pad + i;
        if (sx >= 0 && sx < sharp->width)
          v += kernel[size_t(i + radius)] * sharp->value[size_t(y) * size_t(sharp->width) + size_t(sx)];
      }
      across[size_t(y) * size_t(made->width) + size_t(x)] = v;
    }
  made->value.assign(size_t(made->width) * size_t(made->height), 0.0f);
  for (int y = 0; y < made->height; ++y)
    for (int x = 0; x < made->width; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i) {
        int sy = y - pad + i;
        if (sy >= 0 && sy < sharp->height)
          v += kernel[size_t(i + radius)] * across[size_t(sy) * size_t(made->width) + size_t(x)];
      }
      made->value[size_t(y) * size_t(made->width) + size_t(x)] = v;
    }
  // Zero mean and unit norm are what `correlation` relies on. A shape without any variation can't
  // be normalised and is refused.
  double mean = 0, norm = 0;
  for (float v : made->value) mean += v;
  mean /= double(made->value.size());
  for (auto& v : made->value) v = float(v - mean), norm += double(v) * v;
  if (norm <= 0) return nullptr;
  for (auto& v : made->value) v = float(v / std::sqrt(norm));
  // One zone's sizes and blurs are few; a long run of many sizes must not hoard them.
  if (printed_.size() > 4000) printed_.clear(), outlines_.clear();
  // Looked up afresh because the clearing above may have destroyed the entry `slot` refers to.
  // Clearing also invalidates pointers returned earlier, so callers must finish with one shape
  // before asking for another.
  auto& kept = printed_[{capitalHeight, int(std::lround(blur * 100)), character}];
  kept = std::move(made);
  return kept.get();
}

OCRBShapes::Print OCRBShapes::measure(const std::vector<Sample>& cells) {
  std::lock_guard lock(mutex_);
  std::vector<Field> fields;
  std::vector<char> reads;
  std::vector<double> heights;
  // Cells are sampled evenly across the zone: 88 cells give a step of 2 and 44 samples. The count
  // is a target and not a cap, as 63 cells give a step of 1 and all are looked at.
  size_t step = std::max<size_t>(1, cells.size() / measuredCells);
  for (size_t i = 0; i < cells.size(); i += step) {
    const auto& cell = cells[i];
    if (!inZoneAlphabet(cell.read) || !cell.picture || !cell.ink) continue;
    Field field(cell);
    double ratio = heightRatio(cell.read);
    if (!field.valid || ratio <= 0) continue;
    // Each cell votes for a capital height: ink 18 pixels tall, read as a character 0.9 times the
    // height of "H", votes for 20. The median then withstands a few misread or damaged cells.
    heights.push_back(cell.ink->height / ratio);
    fields.push_back(std::move(field));
    reads.push_back(cell.read);
  }
  if (fields.empty()) return {};
  // Scores a size and blur by the summed correlation of the sampled cells with the shapes of their
  // reads. A shape that can't be made adds nothing.
  auto fit = [&](int capitalHeight, double blur) {
    double total = 0;
    for (size_t i = 0; i < fields.size(); ++i)
      if (const Outline* model = printed(reads[i], capitalHeight, blur)) total += correlation(fields[i], *model);
    return total;
  };
  Print print{int(std::lround(middle(heights))), blurs[0]};
  if (print.capitalHeight < 8 || print.capitalHeight > 400) return {};
  // Tries the blurs from `from` to `to`, both included, and stores the best in `print`. On a tie
  // the sharper one stays.
  auto bestBlur = [&](size_t from, size_t to) {
    double best = -1e9;
    for (size_t i = from; i <= to; ++i)
      if (double value = fit(print.capitalHeight, blurs[i]); value > best) best = value, print.blur = blurs[i];
  };
  bestBlur(0, std::size(blurs) - 1);
  double best = -1e9;
  // Kept apart because the loop changes `print.capitalHeight`, and its bounds must stay around the
  // first estimate.
  int guess = print.capitalHeight;
  for (int height = guess - 1; height <= guess + 1; ++height)
    if (double value = fit(height, print.blur); value > best) best = value, print.capitalHeight = height;
  // Another size may favour a neighbouring blur.
  size_t chosen = size_t(std::find(std::begin(blurs), std::end(blurs), print.blur) - std::begin(blurs));
  // After 1.2, for example, only 0.8, 1.2 and 1.7 are tried again; the bounds are clamped at
  // either end of the table.
  bestBlur(chosen > 0 ? chosen - 1 : 0, std::min(chosen + 1, std::size(blurs) - 1));
  return print;
}

// Scores come back in the order of `characters`. -1 stands for those outside the zone's alphabet,
// those whose shape can't be made, and the whole list when the cell or print is unusable.
std::vector<double> OCRBShapes::likeness(const Sample& cell, const Print& print, std::string_view characters) {
  std::vector<double> out(characters.size(), -1.0);
  if (!cell.picture || !cell.ink || print.capitalHeight <= 0) return out;
  Field field(cell);
  if (!field.valid) return out;
  // Taken only now, since building the `Field` uses nothing shared; `printed` below needs the lock
  // for the face and the maps.
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < characters.size(); ++i)
    if (inZoneAlphabet(characters[i]))
      if (const Outline* model = printed(characters[i], print.capitalHeight, print.blur))
        out[i] = correlation(field, *model);
  return out;
}
