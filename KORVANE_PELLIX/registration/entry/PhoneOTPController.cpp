/*
 * Collects a phone number, has a one-time code sent, checks it and then gives way to the e-mail
 * step. Navexv2's isExistCard picks the service, IdentityUpdate for true and IdentityCreate for
 * false; without a value nothing is sent or verified. isSentOTP separates a first send from a
 * resend: startCountdown raises it and a changed number lowers it. Service replies reach the
 * screen through onMainCompletion.
 */
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Compared with the number as entered, before phoneToMsisdn converts it: 8 characters are refused
// and 9 pass, while the field's limit is 11.
constexpr size_t kShortestNumber = 9;

// Gives each service call a labelled completion around onMain. The screen goes in as a weak
// pointer, so a pending reply does not keep a closed screen alive.
Completion<bool> onMainCompletion(const char* label, std::weak_ptr<PhoneOTPController> screen,
                                  std::function<void(PhoneOTPController&, bool)> body) {
  return Completion<bool>(label, onMain(std::move(screen), std::move(body)));
}

}  // namespace

void PhoneOTPController::loadView() { loadInterfaceFile(*this, "PhoneOTPController"); }

void PhoneOTPController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupCodeStep("text.method.biometric.phone", "register.navex.v2.select.change.phone");
  if (auto field = inputTextField.lock()) {
    // currentPhone must be set before the view loads: it fills the field here, and didEndEditing
    // later compares the entered number with it.
    field->setText(currentPhone);
    field->setTextContentType("telephoneNumber");
    field->setKeyboardType(UIKeyboardType::numberPad);
    field->leng = 11;
    setMaxLength(*field, 11);
  }
  if (auto code = lblCountryCode.lock()) {
    code->setFont(appFont(AppFontKind::regular, 14));
    code->setNumberOfLines(1);
    code->setTextColor(enableTextColor());
    code->setTextAlignment(NSTextAlignment::left);
  }
  if (auto line = verticalSeparator.lock()) line->setBackgroundColor(enableTextColor());
  if (auto item = navItem.lock()) item->setTitle(Navexv2::shared()->navigationTitle());
  // ADJUST starts from a number that may be kept: while isChangeInfo is false, tapContinue passes
  // on to the e-mail step without a code.
  if (purpose == Purpose::ADJUST) {
    currentInputValue = currentPhone;
    keepCurrentValue();
  }
}

// An edit in the code field must pass the code format check and then the digit check; an edit in
// the number field meets only the digit check. The replacement is judged whole, so a paste is
// accepted or refused as one.
bool PhoneOTPController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                         const std::string& replacement) {
  auto code = otpTextField.lock();
  if (code && &textField == code.get()) {
    auto* field = dynamic_cast<CustomTextField*>(&textField);
    if (!field || !shouldChangeOTPText(textField, range, replacement, *field)) return false;
  }
  return onlyDecimalDigits(replacement);
}

// Leaving the code field only decides whether continue is enabled. Leaving the number field sorts
// the number into too short, unchanged, equal to the previous one, or new, and sets the code field
// and send button accordingly.
void PhoneOTPController::didEndEditing(UITextField& field) {
  auto code = otpTextField.lock();
  if (code && &field == code.get()) return setContinueEnabled(codeText().size() == 6);
  auto input = inputTextField.lock();
  if (!input || &field != input.get()) return;
  const std::string number = inputText();
  if (number.size() < kShortestNumber) {
    resetOTPField();
    setSendEnabled(false);
    return;
  }
  // For the remaining purposes only the length check above applies.
  if (purpose != Purpose::CREATE && purpose != Purpose::AMEND && purpose != Purpose::ADJUST) return;
  if (number == currentPhone) {
    // isSentOTP is left alone, so if a code already went to this number the next tap resends it.
    setSendEnabled(true);
    if (code) code->setEnabled(true);
  } else if (number == previousPhone) {
    if (code) code->setEnabled(true);
  } else {
    // A new number needs a fresh start, not a resend. The old number is saved before it is
    // overwritten: with A current and B entered, previousPhone becomes A and currentPhone B.
    isSentOTP = false;
    previousPhone = currentPhone;
    currentPhone = number;
    // During a countdown the new number is remembered, but the code field and the send button stay
    // as they are.
    if (isCountingDown()) return;
    resetOTPField();
    setSendEnabled(true);
  }
}

void PhoneOTPController::tapSendOTP(UIButton&) {
  log("Send OTP", LogLevel::ui);
  const std::string number = inputText();
  if (number.empty()) return log("input textfield is empty", LogLevel::error);
  // A tap can arrive while the number field is still being edited, before didEndEditing has seen
  // the change, so the comparison is repeated here.
  if (number != currentPhone) isSentOTP = false;
  if (number.size() < kShortestNumber) {
    DispatchQueue::main().async([weak = weakSelf(this)] {
      if (auto screen = weak.lock())
        makeToast(*screen->view(), localizedText("register.navex.v2.phone.invalid"), HRToastConfig{});
    });
    return;
  }
  // This return comes before any spinner is shown, so nothing is left spinning when the card's
  // state is unknown.
  auto known = Navexv2::shared()->isExistCard();
  if (!known) return;
  const std::string msisdn = phoneToMsisdn(number);
  // First sends and resends share this handler, whichever service answers.
  auto sent = [](PhoneOTPController& screen, bool success) { screen.handleOTPSent(success); };
  // The resend calls carry no number and so rely on the one the service was started with. That is
  // why a changed number has to lower isSentOTP first.
  if (isSentOTP) {
    showSpinner(*this);
    if (*known)
      IdentityUpdate::shared()->resendPhoneOtp(onMainCompletion("PhoneOTPController.resend", weakSelf(this), sent));
    else
      IdentityCreate::shared()->resendPhoneOtp(onMainCompletion("PhoneOTPController.resend", weakSelf(this), sent));
    return;
  }
  if (*known) {
    // A known card starts a phone verification only for these two purposes; the others leave
    // before the spinner appears.
    if (purpose != Purpose::AMEND && purpose != Purpose::ADJUST) return;
    showSpinner(*this);
    IdentityUpdate::shared()->startPhoneVerification(
        msisdn, purpose, onMainCompletion("PhoneOTPController.startPhoneVerification", weakSelf(this), sent));
    return;
  }
  log("start createSendOTP", LogLevel::info);
  showSpinner(*this);
  // On the create path the first call is the existence check, and its result is handled as the
  // result of sending.
  IdentityCreate::shared()->checkPhoneExist(
      msisdn, onMainCompletion("PhoneOTPController.checkPhoneExist", weakSelf(this), sent));
}

void PhoneOTPController::startCountdown() {
  // From here on, a tap on send with the same number takes the resend branch.
  isSentOTP = true;
  ContactCodeStep::startCountdown();
}

void PhoneOTPController::tapContinue(UIButton&) {
  switch (purpose) {
    case Purpose::ADJUST:
      // An unchanged number needs no code, so this goes straight to the e-mail step and reports
      // the number as not verified here.
      if (!isChangeInfo) return handOnToEmail(/*verifiedKnown=*/false);
      return verify();
    case Purpose::CREATE:
    case Purpose::AMEND:
    case Purpose::AUTHORIZE: return verify();
    case Purpose::ENROLL: return;
  }
}

void PhoneOTPController::verify() {
  const std::string number = inputText();
  const std::string code = codeText();
  auto known = Navexv2::shared()->isExistCard();
  if (number.empty() || code.empty() || !known) return;
  // Converted once and captured by value, so the number stored after the reply is the one being
  // verified even if the field changes meanwhile.
  const std::string msisdn = phoneToMsisdn(number);
  showSpinner(*this);
  if (*known) {
    IdentityUpdate::shared()->verifi(
        msisdn, code,
        onMainCompletion("PhoneOTPController.verify", weakSelf(this), [msisdn](PhoneOTPController& screen, bool ok) {
          // Hidden before the result is looked at, so a refused code also gives the screen back.
          hideSpinner(screen);
          if (!ok) return;
          // In this branch the counters and the phone change only after success, and before the
          // e-mail step is built. Both services are reset, not just the one that verified.
          Navexv2::shared()->setCounter(60);
          Navexv2::shared()->setPhone(msisdn);
          IdentityCreate::shared()->setRemainingCounter(5);
          IdentityUpdate::shared()->setRemainingCounter(5);
          screen.handOnToEmail(/*verifiedKnown=*/true);
        }));
    return;
  }
  // Unlike the update service, this one receives only the code and not the number.
  IdentityCreate::shared()->verifyPhoneOtp(code, onMainCompletion("PhoneOTPController.verify", weakSelf(this),
                                                                  [msisdn](PhoneOTPController& screen, bool ok) {
                                                                    hideSpinner(screen);
                                                                    Navexv2::shared()->setCounter(60);
                                                                    Navexv2::shared()->setPhone(msisdn);
                                                                    if (!ok) return;
                                                                    IdentityCreate::shared()->setRemainingCounter(5);
                                                                    IdentityUpdate::shared()->setRemainingCounter(5);
                                                                    screen.handOnToEmail(/*verifiedKnown=*/false);
                                                                  }));
}

// Replaces this screen with the e-mail step on the same presenter. The presenter is fetched before
// dismissing, while the link still exists, and held weakly; if it has gone by then, no step opens.
void PhoneOTPController::handOnToEmail(bool verifiedKnown) {
  auto presenter = std::weak_ptr<UIViewController>(presentingViewController());
  dismiss(/*animated=*/false, [presenter, verifiedKnown] {
    auto below = presenter.lock();
    if (!below) return;
    auto step = UIViewController::make<EmailOTPController>();
    const std::string email = Navexv2::shared()->email();
    // With no stored e-mail the next step opens as AMEND; otherwise it opens as ADJUST with the
    // address filled in. Then verifiedKnown decides: true passes the address as email too, false
    // sets isChangeInfo instead. All of it is set before the step is presented.
    if (email.empty()) {
      step->purpose = Purpose::AMEND;
    } else {
      step->purpose = Purpose::ADJUST;
      step->currentEmail = email;
      if (verifiedKnown)
        step->email = email;
      else
        step->isChangeInfo = true;
    }
    presentOverFullScreen(*below, step);
  });
}
