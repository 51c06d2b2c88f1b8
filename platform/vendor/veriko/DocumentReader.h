#pragma once

#include "platform/foundation/Data.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// An 8-bit grey picture, row-major, origin top left.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool isValid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
};

/// A PNG or JPEG file's bytes as grey; nothing when they are not a picture.
std::optional<GreyImage> decodeImage(const Data& encoded);
/// The picture as a JPEG file's bytes; nothing for an invalid picture.
std::optional<Data> encodeJPEG(const GreyImage& image);

struct MRZReadResult {
  std::optional<MRZRecord> record;
  std::optional<VERIKOError> error;  // MRZ_NOT_FOUND, MRZ_CHECK_DIGIT_INVALID, INVALID_IMAGE
  std::vector<std::string> lines;    // what the recogniser saw, for diagnostics
};

/// Reads the machine-readable zone of a document picture: grey, deskewed, the bottom band
/// thresholded and recognised with Tesseract ("eng", the zone's alphabet only), look-alikes
/// repaired by the check digits.
MRZReadResult readMRZ(const GreyImage& image);

/// Where the fields sit on the front of a card and on a passport's data page, as fractions of the
/// picture (x, y, width, height). The card's back and the passport page carry the zone at the
/// bottom.
struct DocumentRegion {
  double x, y, width, height;
};
inline constexpr DocumentRegion cardPortraitRegion{0.03, 0.28, 0.26, 0.62};
inline constexpr DocumentRegion cardNameRegion{0.32, 0.30, 0.66, 0.14};
inline constexpr DocumentRegion cardOriginRegion{0.32, 0.52, 0.66, 0.14};
inline constexpr DocumentRegion cardResidenceRegion{0.32, 0.72, 0.66, 0.14};
inline constexpr DocumentRegion passportPortraitRegion{0.03, 0.10, 0.26, 0.50};
inline constexpr DocumentRegion passportBirthPlaceRegion{0.32, 0.40, 0.66, 0.14};

/// The text of one region, recognised with Tesseract "vie" as a single line; trimmed.
std::string recogniseRegion(const GreyImage& image, DocumentRegion region);

/// The document's data from its photographs (Base64 JPEG or PNG; `backBase64` "" for passports).
VERIKOResult<OcrInfo> recogniseDocument(const std::string& frontBase64, const std::string& backBase64, OCRType type);
