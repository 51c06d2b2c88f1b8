#pragma once

#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

class NSCoder;

/// The circle stroke of `ProgressView`: one colour, round caps, no fill.
class ProgressShapeLayer : public CAShapeLayer {
 public:
  static std::shared_ptr<ProgressShapeLayer> make(const UIColor& strokeColor, CGFloat lineWidth);
  /// Never made from an archive: logs "init(coder:) has not been implemented" and gives nothing.
  static std::shared_ptr<ProgressShapeLayer> makeWithCoder(NSCoder& coder);
  const char* className() const override { return "ProgressShapeLayer"; }

  ProgressShapeLayer() = default;
  ProgressShapeLayer(const ProgressShapeLayer&) = default;

 protected:
  std::shared_ptr<CALayer> clone() const override { return std::make_shared<ProgressShapeLayer>(*this); }
};

/// A round view that carries a circular stroke layer made from its first colour and line
/// width. It is held ready and inert: nothing attaches the stroke layer or animates it.
/// Made only as `UIView::make<ProgressView>(frame, colors, lineWidth)`, `colors` not empty; an
/// interface file cannot make one ("init(coder:) is not supported").
class ProgressView : public UIView {
 public:
  ProgressView(UIFactoryKey key, std::vector<UIColor> colors, CGFloat lineWidth)
      : UIView(key), colors(std::move(colors)), lineWidth(lineWidth) {}

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  /// A circle as wide as the view, at its origin, whatever its height.
  void layoutSubviews() override;

  /// Made on first use from the first colour, then always the same layer.
  const std::shared_ptr<ProgressShapeLayer>& shapeLayer();

  const std::vector<UIColor> colors;
  const CGFloat lineWidth;
  bool isAnimating = false;

 private:
  std::shared_ptr<ProgressShapeLayer> shapeLayer_;
};
