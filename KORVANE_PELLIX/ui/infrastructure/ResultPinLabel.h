#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"

/// The result line of a PIN pad: small, red, centred, for interface files.
class ResultPinLabel : public UILabelPadding_Center {
 public:
  using UILabelPadding_Center::UILabelPadding_Center;
  /// After the base: "Roboto-Regular" 10 as the base's `fontStyle` (applied at its next layout
  /// pass), red, clipped lines, any number of them, centred.
  void layoutSubviews() override;
};
