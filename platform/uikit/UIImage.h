#pragma once

#include "platform/foundation/Data.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <string>

enum class UIImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };
enum class UIImageOrientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };

/// A bitmap with a scale (points = pixels / scale). Shared and immutable; `named` caches, so
/// the same name gives the same object.
class UIImage : public std::enable_shared_from_this<UIImage> {
 public:
  /// From the asset catalogue by name only ("Assets/Images/<name>.png" or "@2x"); never a path.
  static std::shared_ptr<UIImage> named(const std::string& name);
  /// The platform's symbols the screens use; unknown names give nothing.
  static std::shared_ptr<UIImage> systemNamed(const std::string& name, CGFloat pointSize = 17);
  /// The platform's stock check mark and remove images.
  static std::shared_ptr<UIImage> checkmarkImage() { return systemNamed("checkmark"); }
  static std::shared_ptr<UIImage> removeImage() { return systemNamed("xmark"); }
  /// PNG or JPEG, else nothing.
  static std::shared_ptr<UIImage> fromData(const Data& data, CGFloat scale = 1);
  static std::shared_ptr<UIImage> fromCGImage(std::shared_ptr<CGImage> image, CGFloat scale = 1,
                                              UIImageOrientation orientation = UIImageOrientation::up);

  CGSize size() const;
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  UIImageRenderingMode renderingMode() const { return mode_; }
  std::shared_ptr<UIImage> withRenderingMode(UIImageRenderingMode mode) const;
  /// Every pixel's colour replaced by `color`, alpha kept.
  std::shared_ptr<UIImage> withTintColor(const UIColor& color) const;
  const std::shared_ptr<CGImage>& cgImage() const { return image_; }
  /// PNG bytes; nothing for an image without pixels.
  std::optional<Data> pngData() const;
  /// JPEG bytes at `quality` (0…1). The phone's encoder keeps a photographed document legible at
  /// 0.0, its smallest file; libjpeg's qualities below `kLowestJPEGQuality` do not (the zone of a
  /// card's back no longer reads), so lower values take that one.
  std::optional<Data> jpegData(CGFloat quality) const;
  static constexpr int kLowestJPEGQuality = 11;
  const std::string& name() const { return name_; }

  UIImage(std::shared_ptr<CGImage> image, CGFloat scale, UIImageOrientation orientation)
      : image_(std::move(image)), scale_(scale), orientation_(orientation) {}

 private:
  std::shared_ptr<CGImage> image_;
  CGFloat scale_ = 1;
  UIImageOrientation orientation_ = UIImageOrientation::up;
  UIImageRenderingMode mode_ = UIImageRenderingMode::automatic;
  std::string name_;
};
