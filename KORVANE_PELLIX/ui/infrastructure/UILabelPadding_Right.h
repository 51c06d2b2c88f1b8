#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"

/// The right-hand value of key/value rows: multi-line, right-aligned "Roboto-Regular" 13 in the
/// enable colour, drawn 10 points in from the sides and 8 from top and bottom.
class UILabelPadding_Right : public PaddedLabel {
 public:
  explicit UILabelPadding_Right(UIFactoryKey key);
};
