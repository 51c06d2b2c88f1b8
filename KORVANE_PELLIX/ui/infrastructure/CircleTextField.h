#pragma once

#include "platform/uikit/UITextField.h"

/// One round box of a PIN pad, holding 0 or 1 digit that the PIN screen writes and reads: empty
/// it shows the brand colour, filled the text colour, and it pulses whenever it is laid out.
/// The digit is never shown: the box is a secure field (the platform draws, dumps and matches
/// only its dots), in a font too small to see.
class CircleTextField : public UITextField {
 public:
  using UITextField::UITextField;
  void initWithFrame(CGRect frame) override;
  /// Secure whatever the file says.
  bool initWithCoder(NSCoder& coder) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  /// Grows to 1.5 and back over 0.2 s; the fill colour follows 0.1 s later.
  void showFilled();
  /// Grows to 1.5 over 0.1 s, then jumps back; the brand colour follows 0.1 s later.
  void showEmpty();

 private:
  void pulse(bool animateBack, const UIColor& fill);
};
