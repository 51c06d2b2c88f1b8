#pragma once

#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CGImage.h"

#include <filesystem>
#include <memory>

class UIWindow;

/// Draws a layer tree with Cairo as it stands at the clock's now (running animations included).
class LayerRenderer {
 public:
  /// The tree under `root` in a bitmap of `size` points at `scale` pixels a point.
  static std::shared_ptr<CGImage> render(const CALayer& root, CGSize size, CGFloat scale = 1);
  static bool writePNG(const CGImage& image, const std::filesystem::path& path);
  /// Lays out and draws `window`, then writes what it shows; false when the file cannot be written.
  static bool screenshot(UIWindow& window, const std::filesystem::path& path, CGFloat scale = 1);
  /// The same as an image, for tests that read pixels.
  static std::shared_ptr<CGImage> snapshot(UIWindow& window, CGFloat scale = 1);
};
