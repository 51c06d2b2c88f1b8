#pragma once

#include "platform/avfoundation/AVMetadataObject.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

/// One picture from the camera: 8-bit grey, row-major, origin top left.
struct CameraFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> luminance;

  /// A white frame of the given size.
  static CameraFrame blank(int width, int height);
  /// Reads a PNG file (any colour type) as grey; nothing when it is missing or not a PNG.
  static std::optional<CameraFrame> fromPNG(const std::filesystem::path& path);
  bool isValid() const { return width > 0 && height > 0 && luminance.size() == size_t(width) * size_t(height); }
  /// Copies `other` into this frame with its top left corner at (x, y), clipped to the frame.
  void paste(const CameraFrame& other, int x, int y);
};

/// The machine-readable codes in `frame`, decoded with ZXing, as the metadata output delivers them:
/// bounds and corners normalised to the frame. An invalid frame gives none.
std::vector<std::shared_ptr<AVMetadataMachineReadableCodeObject>> decodeMachineReadableCodes(const CameraFrame& frame);
