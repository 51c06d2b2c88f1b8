#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"

/// The approval screen's not-your-request line beside the refuse button: insets 5, 10, 5, 10;
/// from an interface file the enable colour, "Roboto-Medium" 12, any number of lines shrinking
/// to 0.8, left-aligned without shadow; every layout pass keeps the left alignment.
class UILabelPadding_PushVC_StackCancel : public PaddedLabel {
 public:
  explicit UILabelPadding_PushVC_StackCancel(UIFactoryKey key);
};
