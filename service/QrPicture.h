#pragma once

#include <string>

namespace standin {

/// The PNG of a QR code holding `text`: black modules of `modulePixels` on white, with the
/// usual four-module quiet zone. Empty when the text does not fit a QR code.
std::string qrCodePNG(const std::string& text, int modulePixels = 8);

}  // namespace standin
