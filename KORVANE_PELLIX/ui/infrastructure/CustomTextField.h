#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "platform/uikit/UITextField.h"

#include <cstdint>
#include <memory>
#include <string>

struct OTPInfo;

/// The application's text field: user name and password fields, and above all the one-time and
/// activation code fields (`isOTP`), whose text is grouped by the code's format (`separator`,
/// `leftLeng`, `rightLeng`, `leng`, `isEmptyFormat`, copied in by `OTPHandler`) as it is typed,
/// pasted and deleted. Its looks are applied at every layout pass, the enabled or disabled look
/// of a code field following `isEnabled`, and a code field's `maxLength` follows its format.
class CustomTextField : public UITextField {
 public:
  using UITextField::UITextField;
  void layoutSubviews() override;
  /// After the platform's deletion (and its editing-changed event) the code is regrouped, so a
  /// deletion never brings back a trailing separator.
  void deleteBackward() override;
  /// After the platform's paste a code of at most `leng` characters replaces the whole text,
  /// regrouped.
  void paste() override;
  /// Takes `info`'s format (separator, lengths, empty-format flag); `maxLength` follows at the next
  /// layout pass, which this asks for.
  void applyFormat(const OTPInfo& info);

  std::string separator;
  /// Length of the complete code with its separators.
  int64_t leng = 0;
  bool isOTP = false;
  /// The button the field's own deletion and paste handling enable or disable; never shown.
  std::shared_ptr<UIReloadButton> handlerButton = UIView::make<UIReloadButton>();
  int64_t leftLeng = 0;
  int64_t rightLeng = 0;
  /// No usable format was announced: the default grouping applies.
  bool isEmptyFormat = true;
};
