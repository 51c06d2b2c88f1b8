/*
 * Sets up a centred digit field and keeps its text split into dashed groups while it is edited. A
 * successful init by frame or coder ends in setup, which installs textFieldDidChange as the
 * handler of editing changes. That handler rewrites the text by rcLeng, and deleteBackward raises
 * a flag around the base call so that erasing and typing are treated differently.
 */
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"

void RecoveryCodeTextField::initWithFrame(CGRect frame) {
  UITextField::initWithFrame(frame);
  if (!decoding_) setup();
}

bool RecoveryCodeTextField::initWithCoder(NSCoder& coder) {
  decoding_ = true;
  bool made = UITextField::initWithCoder(coder);
  decoding_ = false;
  if (made) setup();
  return made;
}

void RecoveryCodeTextField::setup() {
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(5);
  layer()->setBorderColor(enableTextColor().cgColor());
  setTextColor(enableTextColor());
  setKeyboardType(UIKeyboardType::numberPad);
  setTextAlignment(NSTextAlignment::center);
  setTintColor(enableTextColor());
  setFont(appFont(AppFontKind::regular, 14));
  setContentScaleFactor(0.5);
  setMaxLength(*this, rcLeng);
  // Weak because the field itself keeps this closure; a strong pointer would make it own itself
  // and never be released.
  std::weak_ptr<RecoveryCodeTextField> weak = std::static_pointer_cast<RecoveryCodeTextField>(shared_from_this());
  addTarget(
      weak, "textFieldDidChange",
      [weak](UIControl&) {
        if (auto self = weak.lock()) self->textFieldDidChange();
      },
      UIControlEventEditingChanged);
}

void RecoveryCodeTextField::deleteBackward() {
  deleting_ = true;
  UITextField::deleteBackward();
  deleting_ = false;
}

void RecoveryCodeTextField::textFieldDidChange() {
  const std::string current = text();
  const size_t count = countCharacters(current);
  // Old separators go first, or they would count as characters of a group: 1234-5 is stripped to
  // 12345 before it is grouped again.
  auto regroup = [&](int every) {
    setText(insertingSeparator(replacingOccurrences(current, separator, "", StringCompareOptions::literal), separator,
                               every));
  };
  // A deletion never completes a group, so it brings no trailing separator back.
  if (rcLeng == 14) {
    // Typing the 4th or 9th character closes a group at once: 1234 becomes 1234-, and 1234-5678
    // becomes 1234-5678-. A full 14 is left as it is.
    if (!deleting_ && (count == 4 || count == 9))
      setText(current + "-");
    else if (count != 14)
      regroup(4);
  } else if (rcLeng == 7) {
    if (!deleting_ && count == 3)
      setText(current + "-");
    else if (count != 7)
      regroup(3);
  }
}
