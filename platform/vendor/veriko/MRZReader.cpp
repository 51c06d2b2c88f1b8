#include "platform/vendor/veriko/MRZReader.h"

#include "platform/vendor/veriko/OCRBShapes.h"
#include "platform/vendor/veriko/OCREngines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

// Capitals are scaled to this height before they are cut and read: the size at which the
// recogniser reads OCR-B best and the cell arithmetic has pixels to spare.
constexpr double readingHeight = 40;
// The widest edge, in pixels at reading size, at which the zone is still read (see `edgeWidth`).
constexpr double maximumEdgeWidth = 2.4;
// How many places that may hold a zone are looked at, lowest first, and how many of them are cut
// into cells and given to the recogniser, before a picture is refused.
constexpr size_t maximumCandidatesExamined = 12;
constexpr size_t maximumCandidatesRead = 4;

struct Component {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  int area = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  double centreX() const { return (left + right) / 2.0; }
  double centreY() const { return (top + bottom) / 2.0; }
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// How much darker than its surroundings each pixel is: the paper's own brightness comes from a
// grey closing wider than any stroke, so uneven light and faint print come out alike.
struct Darkness {
  int width = 0, height = 0;
  std::vector<uint8_t> ratio;  // 255: as bright as the paper around it
  int threshold = 128;         // Otsu's, between ink and paper
  int inkLevel = 0;            // the ink's mean ratio

  InkImage ink(int below) const {
    InkImage out{width, height, std::vector<uint8_t>(ratio.size(), 0)};
    for (size_t i = 0; i < ratio.size(); ++i) out.ink[i] = ratio[i] <= below;
    return out;
  }
  InkImage ink() const { return ink(threshold); }
};

Darkness darkness(const GreyImage& grey, int window) {
  Darkness out{grey.width, grey.height, std::vector<uint8_t>(grey.pixels.size(), 255)};
  auto pix = pixFromGrey(grey);
  if (!pix) return out;
  PixPtr smooth(pixBlockconvGray(pix.get(), nullptr, 1, 1));
  Pix* source = smooth ? smooth.get() : pix.get();
  int size = std::max(3, window | 1);
  PixPtr closed(pixCloseGray(source, size, size));
  if (!closed) return out;
  GreyImage value = greyFromPix(source), paper = greyFromPix(closed.get());
  if (!value.isValid() || !paper.isValid()) return out;
  int histogram[256] = {};
  for (size_t i = 0; i < out.ratio.size(); ++i) {
    int background = std::max<int>(paper.pixels[i], 1);
    out.ratio[i] = uint8_t(std::min(255, value.pixels[i] * 255 / background));
    histogram[out.ratio[i]]++;
  }
  // Otsu's threshold over the ratios.
  double total = double(out.ratio.size()), sumAll = 0;
  for (int i = 0; i < 256; ++i) sumAll += double(i) * histogram[i];
  double below = 0, sumBelow = 0, best = -1;
  for (int t = 0; t < 255; ++t) {
    below += histogram[t];
    sumBelow += double(t) * histogram[t];
    if (below == 0 || below == total) continue;
    double meanBelow = sumBelow / below, meanAbove = (sumAll - sumBelow) / (total - below);
    double spread = below * (total - below) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    if (spread > best) best = spread, out.threshold = t, out.inkLevel = int(meanBelow);
  }
  // Paper alone has no dark class: nothing is ink unless clearly darker than its surroundings.
  out.threshold = std::min(out.threshold, 230);
  out.inkLevel = std::min(out.inkLevel, out.threshold);
  return out;
}

std::vector<Component> components(const InkImage& image) {
  std::vector<Component> found;
  std::vector<uint8_t> seen(image.ink.size(), 0);
  std::vector<int> stack;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      size_t start = size_t(y) * size_t(image.width) + size_t(x);
      if (!image.ink[start] || seen[start]) continue;
      Component c{x, y, x, y, 0};
      seen[start] = 1;
      stack.assign(1, int(start));
      while (!stack.empty()) {
        int index = stack.back();
        stack.pop_back();
        int px = index % image.width, py = index / image.width;
        c.area++;
        c.left = std::min(c.left, px), c.right = std::max(c.right, px);
        c.top = std::min(c.top, py), c.bottom = std::max(c.bottom, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
            size_t next = size_t(ny) * size_t(image.width) + size_t(nx);
            if (image.ink[next] && !seen[next]) seen[next] = 1, stack.push_back(int(next));
          }
      }
      found.push_back(c);
    }
  return found;
}

// What a character of print looks like: not a speck, not a rule, not a picture.
bool glyphLike(const Component& c, int imageHeight) {
  return c.height() >= 7 && c.height() <= imageHeight / 3 && c.width() <= c.height() * 1.6 &&
         c.width() * 4 >= c.height() && c.area * 10 >= c.width() * c.height();
}

struct Point {
  double x, y, height;
};

// The slant of the text: the angle whose rotation stacks the most glyph centres into the
// fewest thin rows. Radians; positive where rows fall to the right.
double textSlant(const std::vector<Point>& glyphs, double height) {
  double bin = std::max(2.0, height / 4);
  auto score = [&](double angle) {
    std::map<long, int> rows;
    double s = std::sin(angle), c = std::cos(angle);
    for (auto& g : glyphs) rows[std::lround((-g.x * s + g.y * c) / bin)]++;
    double sum = 0;
    for (auto& [row, n] : rows) sum += double(n) * n;
    return sum;
  };
  double best = 0, bestScore = -1;
  for (double degrees = -6; degrees <= 6.001; degrees += 0.2) {
    double value = score(degrees * M_PI / 180);
    if (value > bestScore) bestScore = value, best = degrees;
  }
  double centre = best;
  for (double degrees = centre - 0.2; degrees <= centre + 0.2; degrees += 0.04) {
    double value = score(degrees * M_PI / 180);
    if (value > bestScore) bestScore = value, best = degrees;
  }
  return best * M_PI / 180;
}

// A row of glyphs in straightened coordinates.
struct Row {
  double centre = 0, height = 0, left = 0, right = 0;
  int count = 0;
};

std::vector<Row> rowsOf(std::vector<Point> glyphs) {
  std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.y < b.y; });
  std::vector<Row> rows;
  std::vector<Point> current;
  auto flush = [&] {
    if (current.size() >= 8) {
      std::vector<double> heights, ys;
      for (auto& g : current) heights.push_back(g.height), ys.push_back(g.y);
      Row row;
      row.height = median(heights);
      row.centre = median(ys);
      // Only the glyphs of the row's own size and line: text of another size may share it.
      std::vector<double> xs;
      for (auto& g : current)
        if (std::abs(g.height - row.height) < row.height * 0.3 && std::abs(g.y - row.centre) < row.height * 0.4)
          xs.push_back(g.x);
      std::sort(xs.begin(), xs.end());
      // The longest run of glyphs no more than three characters apart.
      size_t bestStart = 0, bestEnd = 0;
      for (size_t i = 0, start = 0; i < xs.size(); ++i) {
        if (i > 0 && xs[i] - xs[i - 1] > row.height * 3) start = i;
        if (i - start > bestEnd - bestStart) bestStart = start, bestEnd = i;
      }
      if (!xs.empty()) {
        row.left = xs[bestStart] - row.height / 2;
        row.right = xs[bestEnd] + row.height / 2;
        row.count = int(bestEnd - bestStart + 1);
        if (row.count >= 8) rows.push_back(row);
      }
    }
    current.clear();
  };
  for (auto& g : glyphs) {
    if (!current.empty() && g.y - current.back().y > std::max(3.0, g.height * 0.35)) flush();
    current.push_back(g);
  }
  flush();
  return rows;
}

// Where a zone may be: consecutive rows of one size, as long as the format's lines, stacked at
// a line's pitch.
struct ZoneCandidate {
  MRZFormat format;
  double top, bottom, left, right, height;  // straightened coordinates of the analysed picture
};

std::vector<ZoneCandidate> zoneCandidates(const std::vector<Row>& rows) {
  std::vector<ZoneCandidate> out;
  for (MRZFormat format : {MRZFormat::TD1, MRZFormat::TD3}) {
    size_t lines = format == MRZFormat::TD1 ? 3 : 2;
    double characters = format == MRZFormat::TD1 ? 30 : 44;
    for (size_t last = rows.size(); last-- > 0;) {
      if (last + 1 < lines) break;
      size_t first = last + 1 - lines;
      bool fits = true;
      double height = rows[last].height, left = rows[last].left, right = rows[last].right;
      for (size_t i = first; i <= last && fits; ++i) {
        const auto& row = rows[i];
        // OCR-B's pitch is about its capital height.
        double pitch = (row.right - row.left) / characters;
        fits = pitch > row.height * 0.7 && pitch < row.height * 1.5 && std::abs(row.height - height) < height * 0.3;
        if (i > first) {
          double gap = row.centre - rows[i - 1].centre;
          fits = fits && gap > height * 1.2 && gap < height * 4.5;
        }
        fits = fits && std::abs(row.left - left) < height * 2.5;
        left = std::min(left, row.left), right = std::max(right, row.right);
      }
      if (fits) out.push_back({format, rows[first].centre - height, rows[last].centre + height, left, right, height});
    }
  }
  // Lowest first: the zone is at the bottom of a document.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.bottom > b.bottom; });
  return out;
}

// The part of `source` from straightened (x0, y0), `scale` times larger, `width` by `height`.
// Straightened coordinates turn the source by `slant`: (x cos + y sin, -x sin + y cos).
GreyImage straightened(const GreyImage& source, double slant, double scale, double x0, double y0, int width,
                       int height) {
  GreyImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 255)};
  double s = std::sin(slant), c = std::cos(slant);
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      double xs = x0 + u / scale, ys = y0 + v / scale;
      double x = xs * c - ys * s, y = xs * s + ys * c;
      int ix = int(std::floor(x)), iy = int(std::floor(y));
      if (ix < 0 || iy < 0 || ix + 1 >= source.width || iy + 1 >= source.height) continue;
      double fx = x - ix, fy = y - iy;
      double top = source.at(ix, iy) * (1 - fx) + source.at(ix + 1, iy) * fx;
      double bottom = source.at(ix, iy + 1) * (1 - fx) + source.at(ix + 1, iy + 1) * fx;
      out.pixels[size_t(v) * size_t(width) + size_t(u)] = uint8_t(std::lround(top * (1 - fy) + bottom * fy));
    }
  return out;
}

// One character cell: its ink, cut out of the line.
struct Cell {
  InkImage glyph;  // tight around the ink
  int top = 0;     // of the glyph, from the line's top
  int left = 0;    // of the glyph, from the cell's left
  int pitch = 0;   // the line's
  bool empty = true;
  int zoneLeft = 0, zoneTop = 0;  // of the glyph, in the zone
  GreyImage picture;              // the zone around the glyph, as photographed
  int inkLeft = 0, inkTop = 0;    // of the glyph, in `picture`
};

// What is left of the slant along the zone's own lines, once the picture's text as a whole has
// been straightened: other print (a card's captions, a page's lines) pulls that estimate off.
double zoneSlant(const std::vector<Point>& glyphs, const ZoneCandidate& zone) {
  double weighted = 0, weights = 0;
  size_t lines = zone.format == MRZFormat::TD1 ? 3 : 2;
  double pitch = (zone.bottom - zone.top - 2 * zone.height) / double(lines - 1);
  for (size_t line = 0; line < lines; ++line) {
    double centre = zone.top + zone.height + pitch * double(line);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto& g : glyphs) {
      if (std::abs(g.y - centre) > zone.height * 0.5 || g.x < zone.left || g.x > zone.right) continue;
      n += 1, sx += g.x, sy += g.y, sxx += g.x * g.x, sxy += g.x * g.y;
    }
    double spread = n * sxx - sx * sx;
    if (n < 10 || spread <= 0) continue;
    weighted += (n * sxy - sx * sy) / spread * n;
    weights += n;
  }
  return weights > 0 ? std::atan(weighted / weights) : 0;
}

// Where a line's character cells lie: between `top` and `bottom`, cell k from phase + k * pitch.
struct CellGrid {
  int top = 0, bottom = 0;
  double phase = 0, pitch = 0;
};

// The cells of a line of `count` characters between `top` and `bottom`: the pitch and phase
// whose cell boundaries cross the least ink, starting at the row's first glyph.
std::optional<CellGrid> fitCells(const InkImage& image, int top, int bottom, int count, double height) {
  top = std::max(0, top), bottom = std::min(image.height - 1, bottom);
  std::vector<int> column(size_t(image.width), 0);
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < image.width; ++x) column[size_t(x)] += image.at(x, y);
  // The row's extent: its glyph-sized components.
  InkImage band{image.width, bottom - top + 1, {}};
  band.ink.assign(image.ink.begin() + long(size_t(top) * size_t(image.width)),
                  image.ink.begin() + long(size_t(bottom + 1) * size_t(image.width)));
  int left = image.width, right = -1;
  // A document's edge crosses the band as a thin rule from top to bottom: not a glyph.
  for (auto& c : components(band))
    if (c.height() >= height * 0.45 && c.height() <= height * 1.25 && c.width() >= height * 0.25 && c.area > height) {
      left = std::min(left, c.left);
      right = std::max(right, c.right);
    }
  if (right < 0) return std::nullopt;
  double estimate = (right - left + 1) / (count - 0.25);
  if (estimate < height * 0.7 || estimate > height * 1.5) return std::nullopt;
  auto inkAt = [&](double x) {
    int ix = int(std::lround(x));
    return ix < 0 || ix >= image.width ? 0 : column[size_t(ix)];
  };
  CellGrid grid{top, bottom, left - estimate * 0.12, estimate};
  long bestCost = -1;
  for (double pitch = estimate * 0.97; pitch <= estimate * 1.03; pitch += 0.1)
    for (double phase = left - pitch * 0.3; phase <= left; phase += 0.5) {
      long cost = 0;
      for (int k = 1; k < count; ++k) cost += inkAt(phase + k * pitch);
      // The first glyph starts in cell 0 and the last ends in the last cell.
      if (phase + count * pitch < right) cost += long(height) * 100;
      if (bestCost < 0 || cost < bestCost) bestCost = cost, grid.pitch = pitch, grid.phase = phase;
    }
  return grid;
}

std::vector<Cell> cutCells(const InkImage& image, const CellGrid& grid, int count, double height) {
  std::vector<Cell> cells(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    int from = std::max(0, int(std::lround(grid.phase + k * grid.pitch)));
    int to = std::min(image.width - 1, int(std::lround(grid.phase + (k + 1) * grid.pitch)) - 1);
    int gl = to + 1, gr = -1, gt = grid.bottom + 1, gb = -1, inked = 0;
    for (int y = grid.top; y <= grid.bottom; ++y)
      for (int x = from; x <= to; ++x)
        if (image.at(x, y))
          gl = std::min(gl, x), gr = std::max(gr, x), gt = std::min(gt, y), gb = std::max(gb, y), ++inked;
    auto& cell = cells[size_t(k)];
    if (inked < height * height * 0.03 || gb - gt < height * 0.3) continue;
    cell.empty = false;
    cell.top = gt - grid.top;
    cell.left = gl - from;
    cell.pitch = int(std::lround(grid.pitch));
    cell.zoneLeft = gl, cell.zoneTop = gt;
    cell.glyph = {gr - gl + 1, gb - gt + 1, {}};
    cell.glyph.ink.resize(size_t(cell.glyph.width) * size_t(cell.glyph.height));
    for (int y = gt; y <= gb; ++y)
      for (int x = gl; x <= gr; ++x)
        cell.glyph.ink[size_t(y - gt) * size_t(cell.glyph.width) + size_t(x - gl)] = image.at(x, y);
  }
  return cells;
}

// Keeps the zone's picture around the cell's glyph, for judging its reading by shape: as much
// paper around it as the comparison's blurred shapes may reach.
void keepPicture(Cell& cell, const GreyImage& zone) {
  constexpr int border = 16;
  int left = std::max(0, cell.zoneLeft - border), top = std::max(0, cell.zoneTop - border);
  int right = std::min(zone.width, cell.zoneLeft + cell.glyph.width + border);
  int bottom = std::min(zone.height, cell.zoneTop + cell.glyph.height + border);
  cell.picture = {right - left, bottom - top, {}};
  cell.picture.pixels.reserve(size_t(cell.picture.width) * size_t(cell.picture.height));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) cell.picture.pixels.push_back(zone.at(x, y));
  cell.inkLeft = cell.zoneLeft - left, cell.inkTop = cell.zoneTop - top;
}

// The filler "<" has a shape no letter or digit shares in OCR-B: its tip alone touches the left
// edge, in the middle, and its right edge is open in the middle.
bool looksLikeFiller(const InkImage& g) {
  int w = g.width, h = g.height;
  if (w < 3 || h < 5) return false;
  int edge = std::max(1, w / 5);
  int leftTop = h, leftBottom = -1;
  for (int x = 0; x < edge; ++x)
    for (int y = 0; y < h; ++y)
      if (g.at(x, y)) leftTop = std::min(leftTop, y), leftBottom = std::max(leftBottom, y);
  if (leftBottom < 0) return false;
  double leftSpan = double(leftBottom - leftTop + 1) / h, leftMiddle = (leftTop + leftBottom) / 2.0 / h;
  bool rightMiddleInk = false, rightTopInk = false, rightBottomInk = false;
  for (int x = w - edge; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      if (!g.at(x, y)) continue;
      double f = double(y) / h;
      if (f > 0.35 && f < 0.65) rightMiddleInk = true;
      if (f <= 0.25) rightTopInk = true;
      if (f >= 0.75) rightBottomInk = true;
    }
  return leftSpan < 0.45 && leftMiddle > 0.3 && leftMiddle < 0.7 && !rightMiddleInk && rightTopInk && rightBottomInk;
}

// What each position of a zone may hold, line by line: d digit, c digit or filler, a letter or
// filler, x letter, digit or filler, s sex.
std::vector<std::string> zoneAlphabets(MRZFormat format) {
  if (format == MRZFormat::TD3)
    return {std::string(44, 'a'),
            std::string(9, 'x') + "d" + "aaa" + "ddddddd" + "s" + "ddddddd" + std::string(14, 'x') + "cd"};
  return {"aaaaa" + std::string(9, 'x') + "d" + std::string(15, 'x'),
          "ddddddd" + std::string("s") + "ddddddd" + "aaa" + std::string(11, 'x') + "d", std::string(30, 'a')};
}

// Which positions a check digit covers (k) and which nothing checks (u): codes, states,
// nationality, sex and names.
std::vector<std::string> checkedPositions(MRZFormat format) {
  if (format == MRZFormat::TD3)
    return {std::string(44, 'u'), std::string(10, 'k') + "uuu" + std::string(7, 'k') + "u" + std::string(23, 'k')};
  return {"uuuuu" + std::string(25, 'k'),
          std::string(7, 'k') + "u" + std::string(7, 'k') + "uuu" + std::string(12, 'k'), std::string(30, 'u')};
}

const char* digits = "0123456789";
const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ<";
const char* anything = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";

// One reading of some cells: their glyphs redrawn clean on one line at the zone's pitch, as
// printed (the recogniser reads OCR-B best so), and read as one line (or as `mode` says).
// Each cell gets the one character read over it, or 0 when there was none or more than one. A
// character read over two glyphs at once (the model can take "S1" for one "1") gives none to
// either.
std::vector<char> readLine(const std::vector<const Cell*>& cells, const char* whitelist, int lineHeight,
                           tesseract::PageSegMode mode = tesseract::PSM_SINGLE_LINE) {
  std::vector<char> out(cells.size(), 0);
  auto first = std::find_if(cells.begin(), cells.end(), [](auto* cell) { return cell != nullptr; });
  if (first == cells.end()) return out;
  int slot = (*first)->pitch, margin = lineHeight / 2;
  int width = slot * int(cells.size()) + 2 * margin, height = lineHeight + 2 * margin;
  GreyImage line{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 255)};
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i]) continue;
    const auto& cell = *cells[i];
    int x0 = margin + slot * int(i) + cell.left, y0 = margin + cell.top;
    for (int y = 0; y < cell.glyph.height && y0 + y < height; ++y)
      for (int x = 0; x < cell.glyph.width && x0 + x < width; ++x)
        if (cell.glyph.at(x, y)) line.pixels[size_t(y0 + y) * size_t(width) + size_t(x0 + x)] = 0;
  }
  auto pix = pixFromGrey(line);
  if (!pix) return out;
  std::vector<int> seen(cells.size(), 0);
  auto cellAt = [&](int x) { return (x - margin) / slot; };
  for (auto& symbol : recogniseSymbols("eng", pix.get(), mode, whitelist)) {
    int index = cellAt((symbol.left + symbol.right) / 2);
    if (index < 0 || size_t(index) >= cells.size()) continue;
    if (symbol.right - symbol.left > slot * 5 / 4) {
      for (int i = std::max(0, cellAt(symbol.left)); i <= std::min(int(cells.size()) - 1, cellAt(symbol.right)); ++i)
        seen[size_t(i)] += 2;
      continue;
    }
    out[size_t(index)] = seen[size_t(index)]++ ? 0 : symbol.character;
  }
  for (size_t i = 0; i < cells.size(); ++i)
    if (seen[i] > 1) out[i] = 0;
  return out;
}

// How far the print is smeared: the median width over which the zone's strokes rise from ink to
// paper (a quarter to three quarters of the way), in pixels of `dark`. A step blurred by a
// Gaussian of sigma s rises over 1.35 s.
double edgeWidth(const Darkness& dark, const std::vector<std::pair<int, int>>& bands) {
  std::vector<double> widths;
  double low = dark.inkLevel + 0.25 * (255 - dark.inkLevel), high = dark.inkLevel + 0.75 * (255 - dark.inkLevel);
  for (auto [top, bottom] : bands)
    for (int y = std::max(0, top); y <= std::min(dark.height - 1, bottom); y += 2) {
      const uint8_t* row = dark.ratio.data() + size_t(y) * size_t(dark.width);
      auto crossing = [&](int x, double level) {  // between x and x + 1
        double a = row[x], b = row[x + 1];
        return x + (b == a ? 0.5 : (level - a) / (b - a));
      };
      for (int x = 0; x + 1 < dark.width; ++x) {
        bool rising = row[x] <= low && row[x + 1] > low, falling = row[x] >= high && row[x + 1] < high;
        if (!rising && !falling) continue;
        double from = crossing(x, rising ? low : high);
        int end = x + 1;
        while (end + 1 < dark.width && (rising ? row[end] < high && row[end + 1] >= row[end] - 8
                                               : row[end] > low && row[end + 1] <= row[end] + 8))
          ++end;
        if (rising ? row[end] < high : row[end] > low) continue;
        double to = crossing(end - 1, rising ? high : low);
        widths.push_back(to - from);
        x = end;
      }
    }
  return median(widths);
}

// The zone as read: one text per line and, where readings of a checked position differed, the
// other reading.
struct ZoneText {
  std::vector<std::string> lines;
  struct Doubt {
    size_t line, position;
    char other;
  };
  std::vector<Doubt> doubts;
  bool unsure = false;                    // an unchecked position was read two ways: the zone cannot be trusted
  std::vector<std::vector<Cell>> cells;   // as cut, line by line
  std::vector<std::vector<bool>> filler;  // the cells found to be fillers by their shape
};

// Cuts the candidate out of the picture, straight and at reading size, and reads its cells
// twice: line by line as printed, and grouped by what the positions may hold (digits alone,
// letters alone). The line model reads with a feel for which letters follow which, enough to
// turn HAI into HAT at a line's end; two readings in different company rarely share such a
// slip, so a position they read differently is in doubt.
std::optional<ZoneText> readCandidate(const GreyImage& source, double slant, double analysisScale,
                                      const ZoneCandidate& candidate) {
  double scale = readingHeight / (candidate.height / analysisScale);
  double margin = candidate.height * 1.5;
  double x0 = (candidate.left - margin) / analysisScale, y0 = (candidate.top - candidate.height * 0.5) / analysisScale;
  int width = int((candidate.right - candidate.left + 2 * margin) / analysisScale * scale);
  int height = int((candidate.bottom - candidate.top + candidate.height) / analysisScale * scale);
  if (width <= 0 || height <= 0 || double(width) * height > 2e7) return std::nullopt;
  auto zone = straightened(source, slant, scale, x0, y0, width, height);
  auto dark = darkness(zone, int(readingHeight * 0.6));

  // The zone's rows at reading size.
  std::vector<Point> glyphs;
  for (auto& c : components(dark.ink()))
    if (c.height() > readingHeight * 0.5 && c.height() < readingHeight * 1.6 && c.width() < readingHeight * 1.8)
      glyphs.push_back({c.centreX(), c.centreY(), double(c.height())});
  size_t lineCount = candidate.format == MRZFormat::TD1 ? 3 : 2;
  int characters = candidate.format == MRZFormat::TD1 ? 30 : 44;
  std::vector<Row> zoneRows;
  for (auto& row : rowsOf(glyphs))
    if (std::abs(row.height - readingHeight) < readingHeight * 0.35) zoneRows.push_back(row);
  if (zoneRows.size() < lineCount) return std::nullopt;
  zoneRows.erase(zoneRows.begin(), zoneRows.end() - long(lineCount));

  // Blur rounds D into O and I into T alike in every reading, and nothing checks the letters
  // of names and codes: past this smear the zone is not read at all.
  std::vector<std::pair<int, int>> bands;
  for (auto& row : zoneRows) bands.push_back({int(row.centre - row.height * 0.3), int(row.centre + row.height * 0.3)});
  if (edgeWidth(dark, bands) > maximumEdgeWidth) return std::nullopt;
  // Sharpened, the strokes that blur ran together come apart again.
  auto sharp = pixFromGrey(zone);
  PixPtr sharpened(sharp ? pixUnsharpMaskingGray(sharp.get(), 3, 0.5f) : nullptr);
  if (sharpened) dark = darkness(greyFromPix(sharpened.get()), int(readingHeight * 0.6));
  auto binary = dark.ink();
  std::vector<std::vector<Cell>> cells;
  for (auto& row : zoneRows) {
    int top = int(row.centre - row.height * 0.75), bottom = int(row.centre + row.height * 0.75);
    auto grid = fitCells(binary, top, bottom, characters, row.height);
    if (!grid) return std::nullopt;
    auto line = cutCells(binary, *grid, characters, row.height);
    // Every position of a zone is printed: an empty cell means a glyph went missing.
    if (std::any_of(line.begin(), line.end(), [](auto& cell) { return cell.empty; })) return std::nullopt;
    for (auto& cell : line) keepPicture(cell, zone);
    cells.push_back(std::move(line));
  }
  auto alphabets = zoneAlphabets(candidate.format);
  auto checked = checkedPositions(candidate.format);
  int lineHeight = int(readingHeight * 1.6);
  ZoneText text;
  text.lines.assign(lineCount, std::string(size_t(characters), '<'));
  text.filler.assign(lineCount, std::vector<bool>(size_t(characters), false));
  std::vector<std::vector<std::string>> readings(lineCount, std::vector<std::string>(size_t(characters)));
  std::map<int, std::vector<std::pair<size_t, size_t>>> groups;
  for (size_t l = 0; l < lineCount; ++l) {
    std::vector<const Cell*> line;
    bool lettersOnly = alphabets[l].find_first_not_of('a') == std::string::npos;
    for (size_t k = 0; k < size_t(characters); ++k) {
      char alphabet = alphabets[l][k];
      // Fillers found by their shape are left blank: long runs of them only confuse the model.
      bool filler = alphabet != 'd' && alphabet != 's' && looksLikeFiller(cells[l][k].glyph);
      line.push_back(filler ? nullptr : &cells[l][k]);
      if (filler) continue;
      // Names read together; codes, states and sex together, apart from the names whose company
      // would make words of them; a lone glyph reads poorly, so an optional check goes with the digits.
      bool name = candidate.format == MRZFormat::TD3 ? l == 0 && k >= 5 : l == 2;
      int group = alphabet == 'd' || alphabet == 'c' ? 0 : alphabet == 'x' ? 1 : name ? 2 : 3;
      groups[group].push_back({l, k});
    }
    auto read = readLine(line, lettersOnly ? letters : anything, lineHeight);
    for (size_t k = 0; k < size_t(characters); ++k) readings[l][k] += read[k] ? read[k] : '?';
  }
  for (auto& [group, positions] : groups) {
    std::vector<const Cell*> glyphs;
    for (auto [l, k] : positions) glyphs.push_back(&cells[l][k]);
    auto read = readLine(glyphs, group == 0 ? digits : group == 1 ? anything : letters, lineHeight);
    for (size_t i = 0; i < positions.size(); ++i) {
      auto [l, k] = positions[i];
      readings[l][k] += read[i] ? read[i] : '?';
    }
  }
  // Where the line reading missed a glyph that nothing checks, its word is read once more alone.
  for (size_t l = 0; l < lineCount; ++l)
    for (size_t k = 0; k < size_t(characters); ++k) {
      if (readings[l][k].size() != 2 || readings[l][k][0] != '?' || checked[l][k] != 'u') continue;
      size_t start = k, end = k + 1;
      auto inWord = [&](size_t at) { return readings[l][at].size() == 2 && checked[l][at] == 'u'; };
      while (start > 0 && inWord(start - 1)) --start;
      while (end < size_t(characters) && inWord(end)) ++end;
      std::vector<const Cell*> word;
      for (size_t at = start; at < end; ++at) word.push_back(&cells[l][at]);
      auto read = readLine(word, letters, lineHeight);
      for (size_t at = start; at < end; ++at) readings[l][at][0] = read[at - start] ? read[at - start] : '?';
      k = end;
    }
  // A glyph both readings lost (the model takes an "S" and the digit after it for one "1" at a
  // line's start), where a check digit judges it, is read once more on its own: as a character,
  // or as a word or a line where the model finds no character in it.
  for (size_t l = 0; l < lineCount; ++l)
    for (size_t k = 0; k < size_t(characters); ++k) {
      if (readings[l][k] != "??" || checked[l][k] == 'u') continue;
      char alphabet = alphabets[l][k];
      const char* whitelist = alphabet == 'd' || alphabet == 'c' ? digits : alphabet == 'x' ? anything : letters;
      for (auto mode : {tesseract::PSM_SINGLE_CHAR, tesseract::PSM_SINGLE_WORD, tesseract::PSM_SINGLE_LINE}) {
        char read = readLine({&cells[l][k]}, whitelist, lineHeight, mode)[0];
        if (read) {
          readings[l][k][1] = read;
          break;
        }
      }
    }
  for (size_t l = 0; l < lineCount; ++l)
    for (size_t k = 0; k < size_t(characters); ++k) {
      const auto& read = readings[l][k];
      if (read.size() == 1) {  // a filler by its shape; the line reading only confirms it
        text.filler[l][k] = true;
        continue;
      }
      char grouped = read[1], printed = read[0];
      if (grouped == '?' && printed == '?') return std::nullopt;
      text.lines[l][k] = grouped != '?' ? grouped : printed;
      // Where only digits fit and the line reading gives the look-alike letter, or only letters
      // fit and it gives the look-alike digit, both saw the same glyph.
      char alphabet = alphabets[l][k];
      bool digitsOnly = alphabet == 'd' || alphabet == 'c', lettersOnly = alphabet == 'a' || alphabet == 's';
      bool agree = printed == grouped || (digitsOnly && mrzLookAlikeDigit(printed) == grouped) ||
                   (lettersOnly && mrzLookAlikeDigit(grouped) == printed);
      // One reading alone is enough where a check digit judges it, never where nothing does.
      if (checked[l][k] == 'u') {
        if (!agree) text.unsure = true;
      } else if (!agree && printed != '?' && grouped != '?') {
        text.doubts.push_back({l, k, printed});
      }
    }
  text.cells = std::move(cells);
  return text;
}

// How much more a cell must look like its own character than like any other (in the correlation
// `OCRBShapes::likeness` gives) to be taken for it where nothing else can tell the two apart. A
// cell read right stays above 0.06 at the reader's worst, one misread falls below 0; sharp print
// keeps them 0.1 and more apart.
constexpr double minimumShapeMargin = 0.03;
// Beyond this many positions read two ways, some combination passes its check digits by chance.
constexpr size_t maximumDoubts = 6;

const std::string_view zoneLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string_view zoneDigits = "0123456789";

// The characters a cell's reading `read` must be told apart from by its shape alone. Nothing checks
// codes, states, sex and names: there every other character the position may hold. In a number or
// optional data of letters and digits, the check digit sees a single misread unless the two weigh
// the same modulo 10 (G and 6, U and 0, C and 2, S and 8): those, and every character of the other
// kind, since two look-alikes swapped at once can cancel out in the sum.
std::string rivals(char read, char alphabet, bool unchecked, bool mixed) {
  std::string out;
  if (unchecked) {
    out = alphabet == 's' ? "MF<" : std::string(zoneLetters) + "<";
  } else if (mixed) {
    bool letter = read >= 'A' && read <= 'Z', digit = read >= '0' && read <= '9';
    if (letter) out = zoneDigits;
    if (digit) out = zoneLetters;
    int weight = mrzCharacterValue(read).value_or(-1) % 10;
    for (char c : std::string(zoneLetters) + std::string(zoneDigits) + "<")
      if (mrzCharacterValue(c).value_or(-1) % 10 == weight && out.find(c) == std::string::npos) out += c;
  }
  out.erase(std::remove(out.begin(), out.end(), read), out.end());
  return out;
}

OCRBShapes::Sample sampleOf(const ZoneText& text, size_t line, size_t position, char read) {
  const Cell& cell = text.cells[line][position];
  return {&cell.picture, &cell.glyph, cell.inkLeft, cell.inkTop, read};
}

// The zone's print, measured on its cells as `lines` read them; fillers found by their shape left out.
OCRBShapes::Print printOf(const ZoneText& text, const std::vector<std::string>& lines, OCRBShapes& shapes) {
  std::vector<OCRBShapes::Sample> samples;
  for (size_t l = 0; l < text.cells.size() && l < lines.size(); ++l)
    for (size_t k = 0; k < text.cells[l].size() && k < lines[l].size(); ++k)
      if (!text.filler[l][k]) samples.push_back(sampleOf(text, l, k, lines[l][k]));
  return shapes.measure(samples);
}

// How much a zone's cells look like each character, compared once per cell: the doubts and
// every combination of them ask about the same cells.
class ShapeJudge {
 public:
  ShapeJudge(const ZoneText& text, OCRBShapes& shapes, OCRBShapes::Print print)
      : text_(text), shapes_(shapes), print_(print) {}

  // How much more the cell looks like `read` than like the likest of `others`, and which that is.
  std::pair<double, char> margin(size_t line, size_t position, char read, std::string_view others) {
    const auto& likeness = likenessOf(line, position);
    auto of = [&](char c) {
      auto at = characters.find(c);
      return at == std::string_view::npos ? -1.0 : likeness[at];
    };
    std::pair<double, char> out{2.0, 0};
    for (char other : others)
      if (of(read) - of(other) < out.first) out = {of(read) - of(other), other};
    return out;
  }

 private:
  static constexpr std::string_view characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";

  const std::vector<double>& likenessOf(size_t line, size_t position) {
    auto& known = known_[{line, position}];
    if (known.empty()) known = shapes_.likeness(sampleOf(text_, line, position, 0), print_, characters);
    return known;
  }

  const ZoneText& text_;
  OCRBShapes& shapes_;
  OCRBShapes::Print print_;
  std::map<std::pair<size_t, size_t>, std::vector<double>> known_;
};

// Where a cell of letters and digits clearly looks like another character than the one read
// (the model's 0 for an O, its I for a 1), that character becomes a doubt for the check digits
// to settle, as a second reading's would.
void addShapeDoubts(ZoneText& text, MRZFormat format, ShapeJudge& judge) {
  auto alphabets = zoneAlphabets(format);
  auto checked = checkedPositions(format);
  for (size_t l = 0; l < text.cells.size(); ++l)
    for (size_t k = 0; k < text.cells[l].size(); ++k) {
      if (text.filler[l][k] || alphabets[l][k] != 'x' || checked[l][k] == 'u') continue;
      bool doubted = std::any_of(text.doubts.begin(), text.doubts.end(),
                                 [&](auto& doubt) { return doubt.line == l && doubt.position == k; });
      char read = text.lines[l][k];
      auto others = rivals(read, 'x', /*unchecked=*/false, /*mixed=*/true);
      if (doubted || others.empty()) continue;
      auto [margin, likest] = judge.margin(l, k, read, others);
      if (margin < -minimumShapeMargin) text.doubts.push_back({l, k, likest});
    }
}

// Whether every cell of the record that nothing but its shape can vouch for is clearly the
// character the record gives it. The recogniser's model names a glyph with as much confidence
// when it is wrong: where the cell looks about as much like another character, the zone is
// refused rather than guessed.
bool clearlyPrinted(const ZoneText& text, const MRZParseResult& parsed, MRZFormat format, ShapeJudge& judge) {
  const auto& lines = parsed.record->lines;
  auto alphabets = zoneAlphabets(format);
  auto checked = checkedPositions(format);
  for (size_t l = 0; l < text.cells.size() && l < lines.size(); ++l)
    for (size_t k = 0; k < text.cells[l].size() && k < lines[l].size(); ++k) {
      if (text.filler[l][k]) continue;
      char read = lines[l][k];
      bool mixed = l < parsed.mixedPositions.size() && parsed.mixedPositions[l][k] == 'x';
      auto others = rivals(read, alphabets[l][k], checked[l][k] == 'u', mixed);
      if (!others.empty() && judge.margin(l, k, read, others).first < minimumShapeMargin) return false;
    }
  return true;
}

// The one record the zone's readings give. Where readings differ, each combination is tried:
// the check digits and the cells' shapes must leave exactly one.
MRZParseResult resolve(const ZoneText& text, MRZFormat format, ShapeJudge& judge) {
  if (text.unsure) return {std::nullopt, MRZParseResult::Problem::invalidField, "unsure", {}};
  if (text.doubts.size() > maximumDoubts) return {std::nullopt, MRZParseResult::Problem::checkDigit, "unsure", {}};
  std::optional<MRZParseResult> found;
  MRZParseResult last;
  for (size_t mask = 0; mask < (size_t(1) << text.doubts.size()); ++mask) {
    auto lines = text.lines;
    for (size_t d = 0; d < text.doubts.size(); ++d)
      if (mask & (size_t(1) << d)) lines[text.doubts[d].line][text.doubts[d].position] = text.doubts[d].other;
    auto parsed = parseMRZ(lines);
    if (parsed.record && !clearlyPrinted(text, parsed, format, judge))
      parsed = {std::nullopt, MRZParseResult::Problem::checkDigit, "unclear", {}};
    if (!parsed.record) {
      last = parsed;
      continue;
    }
    if (found && found->record->lines != parsed.record->lines)
      return {std::nullopt, MRZParseResult::Problem::checkDigit, "ambiguous", {}};
    found = parsed;
  }
  return found ? *found : last;
}

}  // namespace

MRZReadResult readMRZ(const GreyImage& image) {
  MRZReadResult result;
  result.error = VERIKOError::INVALID_IMAGE;
  if (!image.isValid() || image.width < 40 || image.height < 20) return result;
  // Without the face's shapes a misread letter cannot be told from a digit.
  auto shapes = OCRBShapes::shared();
  result.error = VERIKOError::OCR_FAILED;
  if (!shapes) return result;
  result.error = VERIKOError::MRZ_NOT_FOUND;

  // Find the zone on a picture of workable size.
  double analysisScale = std::min(1.0, 1600.0 / std::max(image.width, image.height));
  GreyImage analysed = image;
  if (analysisScale < 1) {
    auto pix = pixFromGrey(image);
    PixPtr smaller(pix ? pixScaleAreaMap(pix.get(), float(analysisScale), float(analysisScale)) : nullptr);
    if (!smaller) return result;
    analysed = greyFromPix(smaller.get());
  }
  int window = std::clamp(std::min(analysed.width, analysed.height) / 12, 15, 61);
  auto binary = darkness(analysed, window).ink();
  std::vector<Point> glyphs;
  for (auto& c : components(binary))
    if (glyphLike(c, analysed.height)) glyphs.push_back({c.centreX(), c.centreY(), double(c.height())});
  if (glyphs.size() < 20) return result;
  std::vector<double> heights;
  for (auto& g : glyphs) heights.push_back(g.height);
  double slant = textSlant(glyphs, median(heights));
  double s = std::sin(slant), c = std::cos(slant);
  for (auto& g : glyphs) g = {g.x * c + g.y * s, -g.x * s + g.y * c, g.height};
  // A page of capitals is rows of zone-like text all the way up: each frame of the camera would
  // read them all. The zone lies at the bottom of its document, so the lowest candidates are its.
  size_t examined = 0, read = 0;
  for (const auto& candidate : zoneCandidates(rowsOf(glyphs))) {
    if (examined++ == maximumCandidatesExamined || read == maximumCandidatesRead) break;
    auto text = readCandidate(image, slant + zoneSlant(glyphs, candidate), analysisScale, candidate);
    if (!text) continue;
    ++read;
    result.lines = text->lines;
    auto print = printOf(*text, text->lines, *shapes);
    if (print.capitalHeight == 0) continue;
    ShapeJudge judge(*text, *shapes, print);
    addShapeDoubts(*text, candidate.format, judge);
    auto parsed = resolve(*text, candidate.format, judge);
    if (parsed.record) {
      result.record = std::move(parsed.record);
      result.error.reset();
      return result;
    }
    if (parsed.problem != MRZParseResult::Problem::format) result.error = VERIKOError::MRZ_CHECK_DIGIT_INVALID;
  }
  return result;
}
