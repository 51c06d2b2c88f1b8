#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "platform/foundation/JSONFwd.h"

#include <optional>
#include <string>

/// The count badge of the home screen's inbox button: a one-line padded label (2 points at
/// either side) over a five-tint band of `enableTextColor` with curved corners. From an
/// interface file it takes "Roboto-Medium" 13 in the brand colour; made in code it keeps the
/// label's defaults unless the screen sets them.
class numTrans : public PaddedLabel {
 public:
  explicit numTrans(UIFactoryKey key);
  void layoutSubviews() override;
};

/// The service's own error text of a decoded reply: its "errorDescription" when that is a text;
/// nothing for no reply, one that is no object or an empty one, or another type there.
std::optional<std::string> errorDescription(const std::optional<JSON>& reply);
