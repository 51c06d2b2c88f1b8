#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"

#include <optional>

/// The pending count on a badge: hidden exactly while its text is absent or empty (a blank
/// shows), on an `enableTextColor` ground with curved corners. Its text colour is the interface
/// file's.
class NumberTransactionLabel : public PaddedLabel {
 public:
  explicit NumberTransactionLabel(UIFactoryKey key);
};

/// The count on the inbox button, over a five-tint gradient of `enableTextColor`.
class number_transaction_label : public PaddedLabel {
 public:
  explicit number_transaction_label(UIFactoryKey key);
  /// The gradient goes on before the base layout, the centred look after it.
  void layoutSubviews() override;
};

/// The step numbers and texts of the registration introduction; the interface-file pass sets
/// their look.
class LabelFirstBaseLine_Left : public UILabel {
 public:
  using UILabel::UILabel;
  void awakeFromNib() override;
};

class LabelFirstBaseLine_Right : public UILabel {
 public:
  using UILabel::UILabel;
  void awakeFromNib() override;
};

/// The text of the certificate-information button. Only when `disabledTextColor` is set, the
/// label is disabled and it has a text does it draw the text in that colour itself; otherwise
/// it draws as a plain label.
class LabelCertInfoInButton : public UILabel {
 public:
  using UILabel::UILabel;
  std::optional<UIColor> disabledTextColor;
  void drawText(const CGRect& rect) override;
};
