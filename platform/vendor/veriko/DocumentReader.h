#pragma once

#include "platform/vendor/veriko/GreyImage.h"
#include "platform/vendor/veriko/MRZReader.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <string>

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
