#pragma once

#include "platform/foundation/Data.h"

#include <string>
#include <vector>

/// Pictures of documents: text drawn with Cairo, as a PNG file's bytes.
struct DrawnText {
  std::string text;
  double x, y;       // fractions of the picture, baseline left
  double size;       // pixels
  bool ocrB = true;  // the zone's typeface, else a Vietnamese-capable sans
};

Data renderPNG(int width, int height, const std::vector<DrawnText>& texts, double angleDegrees = 0);
/// The zone's lines in OCR-B, one under the other, on a picture just large enough.
Data renderZone(const std::vector<std::string>& lines, double size = 22);
