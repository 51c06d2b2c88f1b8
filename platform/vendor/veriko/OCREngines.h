#pragma once

// The framework's own: Leptonica pictures and the Tesseract engines that the zone and document
// readers share.

#include "platform/vendor/veriko/GreyImage.h"

#include <leptonica/allheaders.h>
#include <tesseract/publictypes.h>

#include <memory>
#include <string>
#include <vector>

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

/// 8 bits per pixel, both ways; nothing (an empty picture) when the other side is not one.
PixPtr pixFromGrey(const GreyImage& image);
GreyImage greyFromPix(Pix* pix);

/// The text Tesseract reads in `pix` with `language`'s model, `whitelist` the characters it may
/// give (nullptr: any). "" when the model cannot be loaded.
std::string recogniseText(const std::string& language, Pix* pix, tesseract::PageSegMode mode, const char* whitelist);

/// One character read and where it is across the picture. (The model's confidence is left out:
/// it stays high on the glyphs it misreads.)
struct RecognisedSymbol {
  char character = 0;
  int left = 0, right = 0;
};
std::vector<RecognisedSymbol> recogniseSymbols(const std::string& language, Pix* pix, tesseract::PageSegMode mode,
                                               const char* whitelist);
