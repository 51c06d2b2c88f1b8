#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>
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

/// The home screen's inbox button: the main action pill carrying the pending count
/// (`numTransaction`, whose text the screen writes) just before its right image. The count is
/// placed by constraints once it has a text; without one it stays unplaced. Highlighted or
/// selected, the button shows the highlight colour, otherwise the brand colour.
class button_with_transactionNum : public ContinueButton {
 public:
  using ContinueButton::ContinueButton;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<numTrans> numTransaction = UIView::make<numTrans>();

 private:
  bool badgeAdded_ = false;
  bool badgePlaced_ = false;
};

/// The service's own error text of a decoded reply: its "errorDescription" when that is a text;
/// nothing for no reply, one that is no object or an empty one, or another type there.
std::optional<std::string> errorDescription(const std::optional<JSON>& reply);
