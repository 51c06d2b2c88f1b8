/*
 * Turns text into a QR module matrix, paints it with cairo at the wanted scale and collects the
 * PNG in a string. A failure at any of these stages ends in an empty string.
 */
#include "service/QrPicture.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <cairo.h>

#include <exception>

namespace standin {

std::string qrCodePNG(const std::string& text, int modulePixels) {
  if (modulePixels < 1) return {};
  ZXing::BitMatrix matrix;
  try {
    // One pixel a module: the scaling and the quiet zone are drawn here, so modules stay crisp.
    matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(text, 0, 0);
  } catch (const std::exception&) {
    return {};
  }
  if (matrix.width() <= 0 || matrix.height() <= 0) return {};
  constexpr int quietModules = 4;
  // The quiet zone counts on both sides: 21 modules at 8 pixels give (21 + 8) * 8 = 232 pixels.
  const int width = (matrix.width() + 2 * quietModules) * modulePixels;
  const int height = (matrix.height() + 2 * quietModules) * modulePixels;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The rectangles only gather in the current path; the single cairo_fill after the loop paints
  // them all.
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x)
      if (matrix.get(x, y))
        cairo_rectangle(cr, (x + quietModules) * modulePixels, (y + quietModules) * modulePixels, modulePixels,
                        modulePixels);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  // cairo delivers the PNG in pieces, so each call appends to the string passed as closure.
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, append, &png);
  cairo_surface_destroy(surface);
  // A failed write may have left part of a PNG, which is dropped.
  return status == CAIRO_STATUS_SUCCESS ? png : std::string();
}

}  // namespace standin
