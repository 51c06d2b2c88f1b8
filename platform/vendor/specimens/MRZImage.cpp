/*
 * Draws strings in dark ink on a white canvas with cairo and returns the picture as PNG bytes.
 * renderZone() works out a canvas that fits its lines, then hands them to renderPNG(), which does
 * the drawing.
 */
#include "platform/vendor/specimens/MRZImage.h"

#include <cairo.h>

#include <cmath>

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Data*>(closure);
  // Cairo delivers the file in several pieces, so each is added at the end.
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Data renderPNG(int width, int height, const std::vector<DrawnText>& texts, double angleDegrees) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (angleDegrees != 0) {
    // Turns the text about the picture's centre instead of its top left corner. The white was
    // painted before this, so the corners stay covered.
    cairo_translate(cr, width / 2.0, height / 2.0);
    cairo_rotate(cr, angleDegrees * M_PI / 180);
    cairo_translate(cr, -width / 2.0, -height / 2.0);
  }
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
  for (const auto& t : texts) {
    cairo_select_font_face(cr, t.ocrB ? "OCR B" : "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, t.size);
    // Cairo takes this point as the left end of the baseline, so the letters rise above y.
    cairo_move_to(cr, t.x * width, t.y * height);
    cairo_show_text(cr, t.text.c_str());
  }
  cairo_destroy(cr);
  Data png;
  cairo_surface_write_to_png_stream(surface, appendBytes, &png);
  cairo_surface_destroy(surface);
  return png;
}

Data renderZone(const std::vector<std::string>& lines, double size) {
  size_t longest = 0;
  for (auto& line : lines) longest = std::max(longest, line.size());
  // For three lines of 30 characters at size 20 the canvas is 490 by 126, with baselines at 26, 58
  // and 90.
  int width = int(longest * size * 0.75 + 2 * size);
  int lineHeight = int(size * 1.6);
  int height = int(lineHeight * lines.size() + size * 1.5);
  std::vector<DrawnText> texts;
  // Divided by width and height because renderPNG() multiplies them back in.
  for (size_t i = 0; i < lines.size(); ++i)
    texts.push_back({lines[i], size / width, (size * 1.3 + lineHeight * double(i)) / height, size});
  return renderPNG(width, height, texts);
}
