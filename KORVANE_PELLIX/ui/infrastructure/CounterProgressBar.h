#pragma once

#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"

#include <optional>

/// The countdown ring of the resend button: the ring of `CircularProgressView` (radius 12 from
/// the top, clockwise, an undrawn track under a stroke that starts empty; 50 × 50 when made in
/// code) that fills over a countdown.
class CounterProgressBar : public CircularProgressView {
 public:
  using CircularProgressView::CircularProgressView;

  /// Strokes the ring in `color` (`enableTextColor` when none) and fills it from empty to full
  /// over `duration` seconds under "progressAnim"; it stays full at the end.
  void progressAnimation(std::optional<UIColor> color, double duration);
};
