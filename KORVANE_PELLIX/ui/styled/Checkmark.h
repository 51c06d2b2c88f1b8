#pragma once

#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// A ring with a tick: a static layer fully drawn, and on demand an animated layer on top that
/// `animate(duration:)` draws and leaves drawn.
class Checkmark : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  const UIColor& initialLayerColor() const { return initialLayerColor_; }
  void setInitialLayerColor(const UIColor& color);
  const UIColor& animatedLayerColor() const { return animatedLayerColor_; }
  void setAnimatedLayerColor(const UIColor& color);
  CGFloat strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(CGFloat width);
  bool animated() const { return animated_; }
  /// True makes a new, empty animated layer on top (an earlier one stays in the tree).
  void setAnimated(bool animated);

  /// Made on first use, fully drawn.
  const std::shared_ptr<CAShapeLayer>& initialLayer();
  const std::shared_ptr<CAShapeLayer>& animatedLayer() const { return animatedLayer_; }

  /// Draws the tick of the animated layer over `duration` seconds; nothing without one.
  void animate(double duration);
  void setupLayers();
  std::shared_ptr<CAShapeLayer> checkmarkLayer(const UIColor& color, CGFloat strokeEnd) const;

 private:
  UIColor initialLayerColor_ = UIColor::systemBlue();
  UIColor animatedLayerColor_ = UIColor::systemRed();
  CGFloat strokeWidth_ = 4;
  bool animated_ = false;
  std::shared_ptr<CAShapeLayer> initialLayer_;
  std::shared_ptr<CAShapeLayer> animatedLayer_;
  bool decoding_ = false;  // the coder path sets up once, after the file's attributes
};
