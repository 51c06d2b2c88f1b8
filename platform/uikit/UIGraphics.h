#pragma once

#include "platform/foundation/Data.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <functional>
#include <memory>

/// The context drawing goes to now: inside `draw`, an image context or a renderer; else nothing.
std::shared_ptr<CGContext> UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(std::shared_ptr<CGContext> ctx);
void UIGraphicsPopContext();

/// A bitmap context of `size` points; scale 0 means the screen's.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
/// What the current image context holds; nothing outside one.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

/// A PDF document into `data` when the context ends; pages are begun one by one.
void UIGraphicsBeginPDFContextToData(std::shared_ptr<Data> data, CGRect bounds);
void UIGraphicsBeginPDFPage();
void UIGraphicsEndPDFContext();

/// Sets the current context's fill and stroke colour, as the platform's `UIColor.set()`.
void setColor(const UIColor& color);
void setFillColor(const UIColor& color);
void setStrokeColor(const UIColor& color);

struct UIGraphicsImageRendererFormat {
  CGFloat scale = 0;  // 0: the screen's
  bool opaque = false;
};

class UIGraphicsImageRenderer {
 public:
  explicit UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format = {})
      : size_(size), format_(format) {}
  /// Runs `actions` with a fresh context current (opaque ones start white) and gives the image.
  std::shared_ptr<UIImage> image(const std::function<void(CGContext&)>& actions) const;

 private:
  CGSize size_;
  UIGraphicsImageRendererFormat format_;
};
