#pragma once

#include "platform/uikit/UIView.h"

#include <memory>

class UIImageView;

/// The spinner's overlay: the whole screen dimmed (black at 0.3) with the rotating
/// "SpinIndicator" in its centre, tag 1001. It takes every touch, so the screen below cannot be
/// used while it is shown. Moving into a superview starts the shared handle; losing its image
/// stops it. Made only with the plain initialiser (`UIView::make<IndicatorView>()`); the frame
/// is always the screen's, and it cannot come from an interface file.
class IndicatorView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
  void willRemoveSubview(const std::shared_ptr<UIView>& subview) override;

  std::shared_ptr<UIImageView> imgLoading;
};
