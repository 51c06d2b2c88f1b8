#pragma once

#include "platform/vendor/veriko/GreyImage.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <optional>
#include <string>
#include <vector>

struct MRZReadResult {
  std::optional<MRZRecord> record;
  std::optional<VERIKOError> error;  // MRZ_NOT_FOUND, MRZ_CHECK_DIGIT_INVALID, INVALID_IMAGE
  std::vector<std::string> lines;    // what the recogniser saw, for diagnostics
};

/// Reads the machine-readable zone of a document picture. The zone is found by its rows of
/// evenly spaced capitals, straightened by their slant, cut into its 30 or 44 character cells
/// and read cell by cell with Tesseract, each cell limited to what its field may hold. Every cell
/// nothing but its shape vouches for (names, codes, a letter of a number the check digits cannot
/// tell from a digit) must look clearly like its character in OCR-B (`OCRBShapes`). A zone that
/// does not verify, or whose names the recogniser is unsure of, is refused: a misread must never
/// come back as someone's identity. OCR_FAILED when the OCR-B face is not installed.
MRZReadResult readMRZ(const GreyImage& image);
