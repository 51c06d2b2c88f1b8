#pragma once

#include "platform/vendor/specimens/ZoneFields.h"
#include "platform/vendor/veriko/DocumentReader.h"
#include "platform/vendor/veriko/MRZ.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

/// A made-up Vietnamese holder of either document, with real dates; passport numbers of every
/// series, "S" among them.
ZoneFields randomVietnameseDocument(std::mt19937& random, MRZFormat format);
/// A made-up holder of another state's card or passport: document numbers and optional data of
/// letters and digits, rich in the letters a digit looks like (G, U, C, O, I, S, Z, B, D, Q), and
/// names rich in letters that look like each other (Q and O, T and I).
ZoneFields randomForeignDocument(std::mt19937& random, MRZFormat format);

/// How a picture of a zone is spoilt, in the order a camera spoils it.
struct PictureConditions {
  double rotationDegrees = 0;
  double blurRadius = 0;  // Gaussian, sigma in pixels
  double noiseSigma = 0;  // Gaussian, grey levels
  int jpegQuality = 0;    // 0: none
  bool unevenLight = false;
  bool lowContrast = false;
  bool documentLayout = false;  // the card's back or the passport page around the zone
  bool glare = false;           // a light's reflection washing out part of the zone
};

/// The zone in OCR-B with capitals `glyphHeight` pixels tall, on a picture just large enough or
/// on a document, spoilt as asked; the same seed gives the same picture.
GreyImage renderZoneSample(const std::vector<std::string>& lines, double glyphHeight,
                           const PictureConditions& conditions, uint32_t seed);
