#pragma once

#include "platform/uikit/UIButton.h"

#include <memory>

class UILabel;

/// A dialog button whose text is carried by its own `label` (not the button's title), which
/// fills the button, centred. The label's font is set again at every layout pass.
class AlertActionButton : public UIButton {
 public:
  using UIButton::UIButton;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void layoutSubviews() override;

  std::shared_ptr<UILabel> label;

 private:
  bool labelPlaced_ = false;
};
