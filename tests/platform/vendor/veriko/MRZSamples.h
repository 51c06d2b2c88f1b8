#pragma once

#include "platform/vendor/veriko/DocumentReader.h"
#include "platform/vendor/veriko/MRZ.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

/// The fields of a zone as printed; `zoneLines` adds the check digits. Names are words apart by
/// blanks. Fields are written as given, so a test can print a zone whose check digits cover a
/// field that breaks its format.
struct ZoneFields {
  MRZFormat format = MRZFormat::TD3;
  std::string documentCode = "P";
  std::string issuingState = "VNM";
  std::string documentNumber;
  std::string birthDate;  // YYMMDD
  std::string sex = "M";
  std::string expiryDate;  // YYMMDD
  std::string nationality = "VNM";
  std::string optionalData1;  // passport: personal number; card: line 1's optional data
  std::string optionalData2;  // card: line 2's optional data
  std::string surname;
  std::string givenNames;
};

/// Two lines of 44 or three of 30 with correct 7-3-1 check digits.
std::vector<std::string> zoneLines(const ZoneFields& fields);

/// A Vietnamese citizen card: "ID", its 12-digit number in the optional data, the last nine as
/// document number.
ZoneFields vietnameseCard(const std::string& cardNumber, const std::string& surname, const std::string& givenNames,
                          const std::string& birth = "900115", const std::string& sex = "M",
                          const std::string& expiry = "300115");
/// A Vietnamese passport: a letter and seven digits, the holder's 12-digit number as personal
/// number.
ZoneFields vietnamesePassport(const std::string& number, const std::string& personalNumber, const std::string& surname,
                              const std::string& givenNames, const std::string& birth = "900115",
                              const std::string& sex = "F", const std::string& expiry = "300115");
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
