#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Pixels in memory: 32 bits each, premultiplied ARGB in native byte order (Cairo's ARGB32).
class CGImage {
 public:
  static std::shared_ptr<CGImage> make(int width, int height, std::vector<uint32_t> pixels);
  /// One colour (straight alpha, 0…1) everywhere.
  static std::shared_ptr<CGImage> filled(int width, int height, double r, double g, double b, double a);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  /// The pixel at (x, y) as premultiplied ARGB; 0 outside.
  uint32_t pixel(int x, int y) const;
  /// The part inside `rect` (in pixels, cut to the image); nothing when that is empty.
  std::shared_ptr<CGImage> cropping(const CGRect& rect) const;

  CGImage(int width, int height, std::vector<uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};
