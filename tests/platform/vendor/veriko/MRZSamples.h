#pragma once

#include "platform/vendor/specimens/ZoneFields.h"
#include "platform/vendor/veriko/DocumentReader.h"
#include "platform/vendor/veriko/MRZ.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

/// A made-up Vietnamese holder of either document, with real dates.
ZoneFields randomVietnameseDocument(std::mt19937& random, MRZFormat format);

/// How a picture of a zone is spoilt, in the order a camera spoils it.
struct PictureConditions {
  double rotationDegrees = 0;
  double blurRadius = 0;  // Gaussian, sigma in pixels
  double noiseSigma = 0;  // Gaussian, grey levels
  int jpegQuality = 0;    // 0: none
  bool unevenLight = false;
  bool lowContrast = false;
  bool documentLayout = false;  // the card's back or the passport page around the zone
};

/// The zone in OCR-B with capitals `glyphHeight` pixels tall, on a picture just large enough or
/// on a document, spoilt as asked; the same seed gives the same picture.
GreyImage renderZoneSample(const std::vector<std::string>& lines, double glyphHeight,
                           const PictureConditions& conditions, uint32_t seed);
