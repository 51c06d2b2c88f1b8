#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// A ring `ringWidth` wide whose arc up to `progress` is filled with a gradient from `color` to
/// `gradientColor` that turns once a second, from the moment it is made for as long as it lives.
/// For interface files; what it shows follows the properties at the next drawing.
class RotatingCircularGradientProgressBar : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  /// Sizes the ring and the gradient to `rect`.
  void draw(const CGRect& rect) override;
  bool drawsContent() const override { return true; }

  const UIColor& color() const { return color_; }
  void setColor(const UIColor& color);
  const UIColor& gradientColor() const { return gradientColor_; }
  void setGradientColor(const UIColor& color);
  CGFloat ringWidth = 5;
  /// 0 to 1: the end of the visible arc.
  CGFloat progress = 0;

  const std::shared_ptr<CAShapeLayer> progressLayer = CAShapeLayer::make();
  const std::shared_ptr<CAShapeLayer> backgroundMask = CAShapeLayer::make();
  const std::shared_ptr<CAGradientLayer> gradientLayer = CAGradientLayer::make();

 private:
  void setupLayers();
  void startRotation();
  UIColor color_ = enableTextColor();
  UIColor gradientColor_ = UIColor::white();
};
