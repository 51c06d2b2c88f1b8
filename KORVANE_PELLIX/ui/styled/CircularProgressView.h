#pragma once

#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>

/// A ring of radius 12: a track layer under a progress layer. The owner drives the progress as
/// the stroke end of `progressLayer` (0 nothing, 1 the full ring). Made in code it is 50 × 50
/// whatever frame it is given; from an interface file it keeps the file's frame.
class CircularProgressView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  /// Builds both ring layers about the view's centre, `circleLayer` below.
  void createCircularPath();

  std::shared_ptr<CAShapeLayer> circleLayer = CAShapeLayer::make();
  std::shared_ptr<CAShapeLayer> progressLayer = CAShapeLayer::make();

 private:
  bool decoding_ = false;  // the coder path builds the ring once, at the file's frame
};
