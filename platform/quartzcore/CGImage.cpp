/*
 * Creates, reads and crops pixel buffers stored row by row without padding. The factories and
 * cropping all finish in make(), which returns null unless the dimensions are positive and match
 * the pixel count.
 */
#include "platform/quartzcore/CGImage.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<CGImage> CGImage::make(int width, int height, std::vector<uint32_t> pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return nullptr;
  return std::make_shared<CGImage>(width, height, std::move(pixels));
}

std::shared_ptr<CGImage> CGImage::filled(int width, int height, double r, double g, double b, double a) {
  // Premultiplies before clamping: v = 1 with a = 0.5 gives 127.5, stored as 128.
  auto channel = [a](double v) { return uint32_t(std::lround(std::clamp(v * a, 0.0, 1.0) * 255)); };
  uint32_t argb = (uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255)) << 24) | (channel(r) << 16) |
                  (channel(g) << 8) | channel(b);
  // Negative dimensions become 0 here, not a huge unsigned size, and make() then rejects them.
  return make(width, height, std::vector<uint32_t>(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), argb));
}

uint32_t CGImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

std::shared_ptr<CGImage> CGImage::cropping(const CGRect& rect) const {
  // Rounding outward first keeps partly covered pixels: x = 0.5 with width 1 takes columns 0 and
  // 1.
  CGRect cut = rect.integral().intersection(CGRect(0, 0, width_, height_));
  if (cut.isNull() || cut.isEmpty()) return nullptr;
  int x0 = int(cut.minX()), y0 = int(cut.minY()), w = int(cut.width()), h = int(cut.height());
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels_.begin() + (size_t(y0 + y) * size_t(width_) + size_t(x0)), w,
                out.begin() + size_t(y) * size_t(w));
  return make(w, h, std::move(out));
}
