/*
 * Collects a phone number and an e-mail address and starts a registration with them. Edits and
 * layout passes feed updateContinueButton, which enables Continue only while both fields look
 * complete. Tapping it sends the number in a form starting with 84 through RegistrationHelper, and
 * the reply returns to the main queue in handleInitializeReply. That stores the code settings,
 * then either opens RegisterOTPController or shows a toast.
 */
#include "KORVANE_PELLIX/registration/entry/InputEmailController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/entry/RegisterOTPController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// Eleven characters leave room for a number typed with its 84 in front: two digits and nine more.
constexpr int kPhoneMaxLength = 11;
// Matches tapContinue, which keeps the last nine characters; a shorter number would have too few.
constexpr size_t kPhoneMinLength = 9;
// The reply code that handleInitializeReply answers with the time left to wait instead of a plain
// error message.
constexpr int64_t kResendTooEarly = 3251;

}  // namespace

JSON registrationCodeParameters(const JSON& reply) {
  auto handler = OTPHandler::shared();
  // The format object is the base; duration and separator are then set on it, replacing values it
  // may already hold under those names.
  JSON parameters = handler->otpFormat(reply);
  parameters["duration"] = handler->nextOtpDelay(reply);
  parameters["separator"] = handler->separator(reply);
  return parameters;
}

void InputEmailController::loadView() { loadInterfaceFile(*this, "InputEmailController"); }

void InputEmailController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) addCancelToRootButton(item);
  hideKeyBoard(*this);
  auto self = std::static_pointer_cast<InputEmailController>(shared_from_this());
  auto phone = phoneField.lock();
  auto email = emailField.lock();
  // The cast to the common base lets one loop serve both field types. An outlet that is not
  // connected stays null through the cast and is skipped.
  for (UITextField* field : {static_cast<UITextField*>(phone.get()), static_cast<UITextField*>(email.get())})
    if (field) field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
  if (auto bar = navBar.lock()) styleRegistrationBar(*bar, RegistrationHelper::shared()->navigationTitle());
  if (auto item = navItem.lock()) item->setTitle(RegistrationHelper::shared()->navigationTitle());
  if (auto text = lblReach1.lock()) {
    text->setText(localizedText("text.method.biometric.reach"));
    text->setFont(appFont(AppFontKind::medium, 16));
  }
  if (auto text = lblReach2.lock()) {
    text->setText(localizedText("text.method.biometric.reach1"));
    text->setFont(appFont(AppFontKind::regular, 14));
  }
  if (phone) applyPlaceholder(*phone);
  if (email) applyPlaceholder(*email);
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    // Starts disabled, and setupView follows the change of state here just as in
    // updateContinueButton.
    button->setEnabled(false);
    button->setupView();
  }
  if (email) {
    email->setTextContentType("emailAddress");
    email->setAutocorrectionType(UITextAutocorrectionType::no);
  }
  if (phone) setMaxLength(*phone, kPhoneMaxLength);
  if (auto border = verticalBorderView.lock()) border->setBackgroundColor(enableTextColor());
  if (auto code = phoneCodeLabel.lock()) {
    code->setTextColor(enableTextColor());
    code->setBackgroundColor(UIColor::clear());
    code->setFont(appFont(AppFontKind::medium, 14));
  }
  if (auto flag = flagImg.lock()) flag->setBackgroundColor(UIColor::clear());
}

void InputEmailController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  // Layout can run many times; the early return in updateContinueButton keeps a pass that changes
  // nothing from setting the button up again.
  updateContinueButton();
}

void InputEmailController::applyPlaceholder(UITextField& field) {
  // Told apart by address, so a field other than the phone field gets the e-mail text.
  const char* key = &field == phoneField.lock().get() ? "placeholder.phone" : "placeholder.email";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void InputEmailController::updateContinueButton() {
  auto button = btn_continue.lock();
  auto phone = phoneField.lock();
  auto email = emailField.lock();
  if (!button) return;
  // Eight digits are not enough even with a valid address, and a missing field counts as not
  // ready.
  const bool ready = phone && email && countCharacters(phone->text()) >= kPhoneMinLength && isValidEmail(*email);
  if (button->isEnabled() == ready) return;
  button->setEnabled(ready);
  button->setupView();
}

void InputEmailController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
}

void InputEmailController::textFieldDidEndEditing(UITextField& textField) {
  // An empty text also finds no other character, so both empty and blank fields get their
  // placeholder back.
  if (textField.text().find_first_not_of(" \t\n") == std::string::npos) applyPlaceholder(textField);
  updateContinueButton();
}

bool InputEmailController::textFieldShouldChangeCharacters(UITextField& textField, NSRange,
                                                           const std::string& replacement) {
  if (&textField != phoneField.lock().get()) return true;
  // An empty replacement passes, which is what lets the user delete. A paste is taken or refused
  // whole: "12 34" fails because of the space.
  return std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool InputEmailController::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void InputEmailController::tapContinue(UIButton&) {
  auto phone = phoneField.lock();
  auto email = emailField.lock();
  if (!phone || !email) return;
  // Drops whatever stands before the last nine characters: "0123456789" gives "123456789" and so
  // "84123456789", and "84123456789" gives the same result.
  auto lastNine = lastNineCharacters(*phone);
  if (!lastNine) return;
  const std::string msisdn = "84" + *lastNine;
  showSpinner(*this);
  RegistrationHelper::shared()->registrationInitialize(
      msisdn, email->text(),
      [weak = weakSelf(this), msisdn](int64_t code, JSON reply, std::optional<int>, std::optional<NSError>) {
        // The reply is handled on the main queue because it changes views; the number is carried
        // along so that the one saved is the one sent.
        DispatchQueue::main().async([weak, code, reply = std::move(reply), msisdn] {
          if (auto self = weak.lock()) self->handleInitializeReply(code, reply, msisdn);
        });
      });
}

void InputEmailController::handleInitializeReply(int64_t code, const JSON& reply, const std::string& msisdn) {
  // Stored before the code is looked at, so the settings are in place by the time the next screen
  // opens.
  storeOtpInfo(registrationCodeParameters(reply), identifyTimer::registration);
  hideSpinner(*this);
  if (code == 0) {
    // Saved only on success, and in the form that was sent, not as typed.
    UserDefaults::standard().set(msisdn, "rsspPhone");
    auto next = UIViewController::make<RegisterOTPController>();
    animateTransitionFromRight(*this);
    // Held weakly, so the completion does not itself keep the new screen alive.
    std::weak_ptr<RegisterOTPController> shown = next;
    presentOverFullScreen(*this, next, [shown] {
      if (auto screen = shown.lock()) screen->loadOTPFormatOnMain();
    });
    return;
  }
  if (code == kResendTooEarly) {
    // The toast needs the delay and appears only if the reply has it; a missing description just
    // leaves its text empty.
    if (auto seconds = integerField(reply, "nextOtpDelay"))
      showRetryAfterToast(stringField(reply, "errorDescription").value_or(""), *seconds, *this);
    return;
  }
  if (auto message = stringField(reply, "errorDescription")) makeToast(*view(), *message, HRToastConfig());
}

void InputEmailController::tapBack(UIBarButtonItem&) { dismissFromLeft(*this); }
