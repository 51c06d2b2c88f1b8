#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"

#include <memory>
#include <string>

/// A bordered phone-number field with the country code as a button at its leading edge. Made its
/// own delegate, it takes digits only. The button and its line are made on the first layout
/// pass; later passes re-apply colours, fonts and the title.
class PhoneTextField : public UITextField, public UITextFieldDelegate {
 public:
  using UITextField::UITextField;
  void layoutSubviews() override;
  /// True exactly when `replacement` holds nothing but the ten digits (a deletion is empty).
  bool textFieldShouldChangeCharacters(UITextField& field, NSRange range, const std::string& replacement) override;

  std::shared_ptr<UIButton> btn_countryCode = UIButton::button(UIButtonType::custom);
  std::shared_ptr<UIView> line = UIView::make();
  std::string countryCode;

 private:
  bool built_ = false;
  std::shared_ptr<UIImage> clearImage_;
};
