#pragma once

#include "platform/uikit/UITextField.h"

/// The support report's field, for interface files only: its text, placeholder and editing
/// text sit 5 points inside its border. Making one in code is a programming error.
class customizeTextFieldReport : public UITextField {
 public:
  using UITextField::UITextField;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  CGRect textRect(const CGRect& bounds) const override;
  CGRect placeholderRect(const CGRect& bounds) const override;
  CGRect editingRect(const CGRect& bounds) const override;

  UIEdgeInsets padding{5, 5, 5, 5};

 private:
  bool decoding_ = false;
};
