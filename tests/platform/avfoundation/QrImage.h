#pragma once

#include "platform/avfoundation/CameraFrame.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

/// A QR code as the camera would see it: black modules on white, `size` pixels square. Link
/// ZXing's writer (pkg-config "zxing") to use it.
inline CameraFrame qrImage(const std::string& text, int size) {
  auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(text, size, size);
  CameraFrame frame = CameraFrame::blank(matrix.width(), matrix.height());
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x)
      if (matrix.get(x, y)) frame.luminance[size_t(y) * size_t(frame.width) + size_t(x)] = 0;
  return frame;
}
