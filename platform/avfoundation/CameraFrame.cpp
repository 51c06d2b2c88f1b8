/*
 * Builds grey camera frames and finds the barcodes in them. A frame comes from a blank canvas or a
 * PNG flattened through cairo, and other frames can be pasted onto it. Decoding wraps the grey
 * bytes for ZXing without changing the frame, then turns each supported result into a metadata
 * object with corners divided by the frame size.
 */
#include "platform/avfoundation/CameraFrame.h"

// Must come before the ZXing include, where it makes text() return a UTF-8 std::string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <cairo.h>

#include <algorithm>

CameraFrame CameraFrame::blank(int width, int height) {
  CameraFrame frame;
  // A negative size becomes 0, which gives an empty frame that isValid() rejects.
  frame.width = std::max(width, 0);
  frame.height = std::max(height, 0);
  frame.luminance.assign(size_t(frame.width) * size_t(frame.height), 255);
  return frame;
}

std::optional<CameraFrame> CameraFrame::fromPNG(const std::filesystem::path& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns an error surface rather than null, so it is checked by status and
  // still destroyed.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return std::nullopt;
  }
  int width = cairo_image_surface_get_width(png);
  int height = cairo_image_surface_get_height(png);
  // Flatten onto white in a known format, whatever the PNG held.
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(rgb);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(rgb);
  CameraFrame frame = blank(width, height);
  const unsigned char* data = cairo_image_surface_get_data(rgb);
  int stride = cairo_image_surface_get_stride(rgb);
  for (int y = 0; y < height; ++y) {
    auto row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      uint32_t p = row[x];
      // Each RGB24 pixel is a native-endian 32-bit word with red in bits 16 to 23, so shifts work
      // on either byte order.
      int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      // The weights add up to 1000, so white stays 255 and the result fits a byte; pure red gives
      // 255 * 299 / 1000 = 76.
      frame.luminance[size_t(y) * size_t(width) + size_t(x)] = uint8_t((r * 299 + g * 587 + b * 114) / 1000);
    }
  }
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(png);
  return frame;
}

void CameraFrame::paste(const CameraFrame& other, int x, int y) {
  if (!isValid() || !other.isValid()) return;
  for (int row = 0; row < other.height; ++row) {
    // Target positions may be negative: with y = -2 the first two rows of the other frame are
    // skipped and its third lands on row 0.
    int ty = y + row;
    if (ty < 0 || ty >= height) continue;
    for (int col = 0; col < other.width; ++col) {
      int tx = x + col;
      if (tx < 0 || tx >= width) continue;
      luminance[size_t(ty) * size_t(width) + size_t(tx)] =
          other.luminance[size_t(row) * size_t(other.width) + size_t(col)];
    }
  }
}

namespace {

std::optional<AVMetadataObjectType> typeOf(ZXing::BarcodeFormat format) {
  using F = ZXing::BarcodeFormat;
  switch (format) {
    case F::QRCode: return AVMetadataObjectTypeQRCode;
    case F::EAN13: return AVMetadataObjectTypeEAN13Code;
    case F::EAN8: return AVMetadataObjectTypeEAN8Code;
    case F::Code128: return AVMetadataObjectTypeCode128Code;
    case F::PDF417: return AVMetadataObjectTypePDF417Code;
    case F::Aztec: return AVMetadataObjectTypeAztecCode;
    case F::DataMatrix: return AVMetadataObjectTypeDataMatrixCode;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<std::shared_ptr<AVMetadataMachineReadableCodeObject>> decodeMachineReadableCodes(const CameraFrame& frame) {
  std::vector<std::shared_ptr<AVMetadataMachineReadableCodeObject>> codes;
  if (!frame.isValid()) return codes;
  ZXing::ImageView image(frame.luminance.data(), frame.width, frame.height, ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 |
                   ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::PDF417 | ZXing::BarcodeFormat::Aztec |
                   ZXing::BarcodeFormat::DataMatrix);
  hints.setTryHarder(true);
  for (const auto& result : ZXing::ReadBarcodes(image, hints)) {
    if (!result.isValid()) continue;
    auto type = typeOf(result.format());
    if (!type) continue;
    const auto& position = result.position();
    std::vector<CGPoint> corners;
    // The limits start inverted so that the first corner inside the frame replaces them. In a
    // frame 200 wide, corners at x 50 and 150 become 0.25 and 0.75, a width of 0.5.
    double minX = 1, minY = 1, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
      CGPoint p{double(position[i].x) / frame.width, double(position[i].y) / frame.height};
      corners.push_back(p);
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    std::optional<std::string> text;
    // Other content types, such as binary, leave the text unset, while the code itself is still
    // reported with its type and position.
    if (result.contentType() == ZXing::ContentType::Text || result.contentType() == ZXing::ContentType::Mixed ||
        result.contentType() == ZXing::ContentType::GS1 || result.contentType() == ZXing::ContentType::ISO15434)
      text = result.text();
    codes.push_back(std::make_shared<AVMetadataMachineReadableCodeObject>(
        *type, CGRect{minX, minY, maxX - minX, maxY - minY}, text, corners));
  }
  return codes;
}
