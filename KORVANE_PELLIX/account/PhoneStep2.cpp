/*
 * Collects two one-time codes, one for the current phone number and one for the new one, and
 * enables continue only while both have their full length. The two fields share one delegate and
 * one edit handler, so typed text passes the digit filter, then the formatting, then the length
 * check across both fields. resumeCountdown reads the stored OTP details for a context, formats
 * both fields by them and starts the countdown on the resend button.
 */
#include "KORVANE_PELLIX/account/PhoneStep2.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// A field that is gone counts as incomplete, so continue cannot be enabled without both fields.
// With a leng of 6, five characters give false, six true and seven false.
bool hasFullLength(const std::weak_ptr<CustomTextField>& weak) {
  auto field = weak.lock();
  return field && static_cast<int64_t>(countCharacters(field->text())) == field->leng;
}

}  // namespace

void PhoneStep2::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void PhoneStep2::viewDidLoad() {
  UIViewController::viewDidLoad();
  hideKeyBoard(*this);
  auto self = std::static_pointer_cast<PhoneStep2>(shared_from_this());
  auto button = btn_continue.lock();
  auto resend = btn_resend.lock();
  if (button) button->label->setText(localizedText("button.title.continue"));
  if (resend) resend->label->setText(localizedText("button.title.resend"));
  if (auto item = nav_item.lock()) item->setTitle(localizedText("prompt.change.phone"));
  for (const auto& weak : {txt_newPhone, txt_oldPhone}) {
    auto field = weak.lock();
    if (!field) continue;
    applyPlaceholder(*field);
    applyStandardHeight(*field, *view());
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &PhoneStep2::didChangeTextWithTextField, UIControlEventEditingChanged);
    field->isOTP = true;
  }
  if (button) button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  if (resend) resend->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  // Continue starts disabled until an edit finds both codes complete; setupView follows the state
  // change, as it does after each later edit.
  if (button) {
    button->setEnabled(false);
    button->setupView();
  }
}

// One method serves both fields: the address comparison picks the text for the current number, and
// any other field gets the one for the new number.
void PhoneStep2::applyPlaceholder(UITextField& field) {
  const char* key = &field == txt_oldPhone.lock().get() ? "placeholder.otp.phone.current" : "placeholder.otp.phone.new";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void PhoneStep2::resumeCountdown(identifyTimer context) {
  onMain(weakSelf(this), [context](PhoneStep2& self) {
    auto handler = OTPHandler::shared();
    // The stored details are used only while this context's countdown runs; otherwise the fields
    // and the resend button stay as they are.
    if (!handler->isCountingDown(rawValue(context), /*isExpiry=*/false, std::nullopt)) return;
    const OTPInfo info(loadOtpInfo(context));
    for (const auto& weak : {self.txt_oldPhone, self.txt_newPhone})
      if (auto field = weak.lock()) field->applyFormat(info);
    if (auto resend = self.btn_resend.lock())
      handler->startCountdownWithDuration(handler->getDurationFromStore(context, /*isExpiry=*/false, std::nullopt),
                                          context, resend, std::nullopt, /*isExpiry=*/false, std::nullopt);
  })();
}

void PhoneStep2::clicked_resend(UIButton&) { resumeCountdown(identifyTimer::changePhone); }

// No phone-change request exists: continue has nothing to send.
void PhoneStep2::clicked_continue(UIButton&) {}

void PhoneStep2::clicked_back(UIBarButtonItem&) { dismissFromLeft(*this); }

// Judges the replacement as a whole: "12" passes, "1a2" is refused entirely, and the empty string
// of a deletion passes because all_of is true for no characters.
bool PhoneStep2::textFieldShouldChangeCharacters(UITextField&, NSRange, const std::string& replacement) {
  return std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void PhoneStep2::didChangeTextWithTextField(UITextField& textField) {
  auto* code = dynamic_cast<CustomTextField*>(&textField);
  auto button = btn_continue.lock();
  if (!code || !button) return;
  formatOTPText(textField, code->separator, /*isDeleting=*/false, button.get(), std::nullopt);
  // Read after formatting, so the lengths are those of the text as formatted. Both fields are
  // checked on each edit, so shortening one code disables continue even when the other is
  // complete.
  button->setEnabled(hasFullLength(txt_oldPhone) && hasFullLength(txt_newPhone));
  button->setupView();
}

void PhoneStep2::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

void PhoneStep2::textFieldDidEndEditing(UITextField& textField) {
  if (textField.text().find_first_not_of(" \t") == std::string::npos) applyPlaceholder(textField);
}

bool PhoneStep2::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}
