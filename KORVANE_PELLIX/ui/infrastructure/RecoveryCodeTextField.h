#pragma once

#include "platform/uikit/UITextField.h"

#include <string>

/// The recovery code's field: 6 digits shown as XXX-XXX (`rcLeng` 7) or 12 as XXXX-XXXX-XXXX
/// (`rcLeng` 14), regrouped after every change. The screen that switches between the two sets
/// `rcLeng` and `maxLength` together.
class RecoveryCodeTextField : public UITextField {
 public:
  using UITextField::UITextField;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  /// Tells the regrouping that the change it follows deleted characters.
  void deleteBackward() override;

  /// The looks, `maxLength` = `rcLeng`, and `textFieldDidChange` on every change.
  void setup();
  void textFieldDidChange();

  int rcLeng = 7;
  std::string separator = "-";

 private:
  bool deleting_ = false;
  bool decoding_ = false;  // the coder path sets up once, after the file's attributes
};
