#pragma once

#include "platform/uikit/UIView.h"

#include <optional>

/// A camera overlay that dims everything but a rounded window of a document's proportions
/// (1.58 to 1), framed in green. Made in code only; no screen places it yet.
class QKCutoutView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void draw(const CGRect& rect) override;

  /// A passport's window stands upright; a card's lies.
  bool isPassport = true;
  std::optional<CGRect> cutoutRect;

  /// The window in the bounds: in portrait 0.9 of the width long, else 0.75 of the height short;
  /// centred.
  void computeCutoutRect();
  /// The even-odd mask that cuts the window out, and its frame.
  void addCutoutLayers();
};
