#pragma once

#include "platform/vendor/veriko/GreyImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

/// Ink of a binarised picture, row-major: 1 where there is ink.
struct InkImage {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  bool at(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

/// The zone's characters as the OCR-B face prints them, to judge by shape what the recogniser read
/// in a cell. The recogniser's model takes a letter for a digit the check digits cannot tell from
/// it (G and 6 weigh the same), or one letter of a name for another, and stays confident doing
/// so; the printed outline does not lie: a cell's picture looks like its own character's outline,
/// drawn at the zone's size and blurred as the zone is, more than like any other.
class OCRBShapes {
 public:
  /// The shapes of the installed face, one set per Environment; nothing when the face is missing.
  static std::shared_ptr<OCRBShapes> shared();
  ~OCRBShapes();

  /// One cell of a zone: the picture around its glyph (ink dark on paper), the glyph's ink as
  /// binarised, where that ink's box lies in the picture, and the character read there.
  struct Sample {
    const GreyImage* picture = nullptr;
    const InkImage* ink = nullptr;
    int inkLeft = 0, inkTop = 0;
    char read = 0;
  };
  /// How a zone is printed and photographed: the height of its capitals, and the Gaussian blur
  /// (sigma, pixels) that makes the face's outlines look most like its cells.
  struct Print {
    int capitalHeight = 0;
    double blur = 0;
  };
  /// The print of a zone, measured on its cells as read: a misread cell or two do not move it.
  /// Nothing (a capital height of 0) when no cell can be measured.
  Print measure(const std::vector<Sample>& cells);

  /// How much the sample's picture looks like each of `characters` printed as `print`: the
  /// correlation, -1 to 1, at the placing that fits best; -1 for a character the zone's alphabet
  /// lacks.
  std::vector<double> likeness(const Sample& cell, const Print& print, std::string_view characters);

  struct Face;
  struct Outline;
  explicit OCRBShapes(std::unique_ptr<Face> face);

 private:
  // The face's coverage of `character` with capitals `capitalHeight` tall, unblurred.
  const Outline* outline(char character, int capitalHeight);
  // The same, blurred by `blur`, zero-mean and of unit norm, on a canvas wide enough for the blur.
  const Outline* printed(char character, int capitalHeight, double blur);
  double heightRatio(char character);  // of the glyph's height to a capital's

  std::mutex mutex_;  // guards face_ (FreeType's face is not thread-safe) and the caches
  std::unique_ptr<Face> face_;
  std::map<std::pair<int, char>, std::unique_ptr<Outline>> outlines_;
  std::map<std::tuple<int, int, char>, std::unique_ptr<Outline>> printed_;
  std::map<char, double> heightRatios_;
};
