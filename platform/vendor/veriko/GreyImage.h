#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <optional>
#include <vector>

/// An 8-bit grey picture, row-major, origin top left.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool isValid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

/// A PNG or JPEG file's bytes as grey; nothing when they are not a picture.
std::optional<GreyImage> decodeImage(const Data& encoded);
/// The picture as a JPEG file's bytes (`quality` 1 to 100); nothing for an invalid picture.
std::optional<Data> encodeJPEG(const GreyImage& image, int quality = 85);
