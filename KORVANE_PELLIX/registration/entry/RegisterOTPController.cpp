/*
 * Runs a screen that takes a one-time code, sends it for verification and can ask for a new one.
 * loadOTPFormat sets up the field and the resend countdown from the info stored under
 * identifyTimer::registration, and it needs the outlets connected. Typing passes a digit filter
 * and a formatter, and the end of editing decides whether the continue button is enabled. The two
 * taps show a spinner and send a request, and their reply handlers hide it again. responseID ties
 * a typed code to its request; a successful resend replaces both it and the stored info.
 */
#include "KORVANE_PELLIX/registration/entry/RegisterOTPController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/CaptureGuideController.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/entry/InputEmailController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/registration/service/RegistrationVerify.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// The reply code answered with the number of attempts left instead of the plain error message.
constexpr int64_t kWrongCode = 1004;

}  // namespace

void RegisterOTPController::loadView() { loadInterfaceFile(*this, "RegisterOTPController"); }

void RegisterOTPController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = nav_item.lock()) addCancelToRootButton(item);
  hideKeyBoard(*this);
  // Lets the system keyboard offer a code that has just arrived in a message.
  if (auto field = txt_otp.lock()) field->setTextContentType(UITextContentTypeOneTimeCode);
  if (auto bar = nav_bar.lock()) styleRegistrationBar(*bar, RegistrationHelper::shared()->navigationTitle());
  if (auto button = btn_continue.lock()) {
    // Stays disabled until updateContinueButton finds a code of full length. In this class
    // setupView follows each change to the button's state or text.
    button->setEnabled(false);
    button->setupView();
  }
}

// The queued work holds the screen weakly, so waiting for the main queue does not keep a closed
// screen alive.
void RegisterOTPController::loadOTPFormatOnMain() {
  onMain(weakSelf(this), [](RegisterOTPController& self) { self.loadOTPFormat(); })();
}

void RegisterOTPController::loadOTPFormat() {
  auto field = txt_otp.lock();
  auto resend = btn_resend.lock();
  if (field) {
    field->isOTP = true;
    field->setDelegate(
        std::weak_ptr<UITextFieldDelegate>(std::static_pointer_cast<RegisterOTPController>(shared_from_this())));
    applyPlaceholder(*field);
    // The delegate judges a change before it is made; this action runs after it, when the new text
    // can be regrouped.
    field->addTarget(std::static_pointer_cast<RegisterOTPController>(shared_from_this()),
                     &RegisterOTPController::textFieldEditing, UIControlEventEditingChanged);
  }
  if (auto item = nav_item.lock()) item->setTitle(RegistrationHelper::shared()->navigationTitle());
  if (resend) resend->label->setText(localizedText("button.title.resend"));
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    button->setupView();
  }
  OTPInfo info(loadOtpInfo(identifyTimer::registration));
  // Without a stored format no code could be typed at all (a field of length 0): the field takes
  // the format of a reply that announced none, nine characters without a separator.
  if (info.leng <= 0) {
    info.leng = 9;
    info.isEmptyFormat = true;
    info.separator.clear();
  }
  if (field) field->applyFormat(info);
  // Set before the early return below, so a code can still be verified when the resend button is
  // not there.
  responseID = info.requestID;
  if (!resend) return;
  // Disabled before the countdown starts, so no second code is requested at once; the button is
  // handed to the countdown along with the stored duration.
  resend->setEnabled(false);
  OTPHandler::shared()->startCountdownWithDuration(info.duration, identifyTimer::registration, resend,
                                                   OTPSentToast::otpCodeSent, /*isExpiry=*/false, std::nullopt);
}

// Used at setup and again when editing ends with a blank field, because textFieldDidBeginEditing
// takes the placeholder away.
void RegisterOTPController::applyPlaceholder(UITextField& field) {
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText("text.registration.otp.message"),
                         {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                          {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

bool RegisterOTPController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                            const std::string& replacement) {
  auto* code = dynamic_cast<CustomTextField*>(&textField);
  if (!code) return false;
  // A deletion has an empty replacement, for which all_of is true, so it gets through to
  // shouldChangeOTPText. A pasted "123 456" is refused as a whole because of its space.
  const bool digits = std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits && shouldChangeOTPText(textField, range, replacement, *code);
}

void RegisterOTPController::textFieldEditing(UITextField& textField) {
  auto* code = dynamic_cast<CustomTextField*>(&textField);
  if (!code) return;
  formatOTPText(textField, code->separator, /*isDeleting=*/false, nullptr, std::nullopt);
}

void RegisterOTPController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
}

void RegisterOTPController::textFieldDidEndEditing(UITextField& textField) {
  // An empty text and one of blanks, tabs or line breaks both give npos here, so either brings the
  // placeholder back.
  if (textField.text().find_first_not_of(" \t\n") == std::string::npos) applyPlaceholder(textField);
  // This is the only call of updateContinueButton, so the button follows the code when editing
  // ends and not with each key.
  updateContinueButton();
}

void RegisterOTPController::updateContinueButton() {
  auto button = btn_continue.lock();
  auto field = txt_otp.lock();
  if (!button || !field) return;
  // Counts characters, not bytes, of the text as shown, separators included. With a length of 9,
  // nine characters enable the button and eight or ten disable it.
  button->setEnabled(static_cast<int64_t>(countCharacters(field->text())) == field->leng);
  button->setupView();
}

bool RegisterOTPController::textFieldShouldReturn(UITextField&) {
  // Ending the editing leads to textFieldDidEndEditing, which brings the continue button up to
  // date.
  view()->endEditing(/*force=*/true);
  return false;
}

void RegisterOTPController::tapContinue(UIButton&) {
  auto field = txt_otp.lock();
  // An empty code sends nothing and shows no spinner.
  if (!field || field->text().empty()) return;
  showSpinner(*this);
  RegistrationHelper::shared()->registrationVerify(
      responseID, field->text(),
      Completion<int64_t, JSON>("RegisterOTPController verify",
                                onMain(weakSelf(this), &RegisterOTPController::handleVerifyReply)));
}

void RegisterOTPController::handleVerifyReply(int64_t code, const JSON& reply) {
  // Comes before any branch, so the spinner is gone whether the code was accepted or refused.
  hideSpinner(*this);
  const RegistrationVerify verify(reply);
  if (code == 0) {
    // A reply without "responseID" leaves the identifier kept earlier in place instead of
    // overwriting it with the parsed default.
    if (stringField(reply, "responseID")) RegistrationHelper::shared()->setRequestVerifiID(verify.responseID);
    // Taken before the dismissal, after which this screen no longer has a presenter to ask. The
    // capture guide has to be presented from there, as this screen is gone by then.
    auto contact = presentingViewController();
    dismiss(/*animated=*/false, [contact] {
      if (!contact) return;
      // The transition is set up before presenting so that it covers the change of screen; the
      // dismissal itself is not animated.
      animateTransitionFromRight(*contact);
      presentOverFullScreen(*contact, UIViewController::make<CaptureGuideController>());
    });
    return;
  }
  if (code == kWrongCode) return showRemainingAttempts(*this, verify.errorDescription, verify.remainingCounter);
  // A refusal without "errorDescription" shows nothing, and the screen stays open for another try.
  if (auto message = stringField(reply, "errorDescription")) makeToast(*view(), *message, HRToastConfig());
}

void RegisterOTPController::tapResend(UIButton&) {
  // Read afresh on each tap, so a second resend names the request stored by the first one.
  const OTPInfo stored(loadOtpInfo(identifyTimer::registration));
  showSpinner(*this);
  RegistrationHelper::shared()->registrationResendOTP(
      stored.requestID, Completion<int64_t, JSON>("RegisterOTPController resend",
                                                  onMain(weakSelf(this), &RegisterOTPController::handleResendReply)));
}

void RegisterOTPController::handleResendReply(int64_t code, const JSON& reply) {
  hideSpinner(*this);
  // A failed resend leaves responseID and the stored info alone, so the earlier request is still
  // the one verified.
  if (code != 0) {
    if (auto message = stringField(reply, "errorDescription")) makeToast(*view(), *message, HRToastConfig());
    return;
  }
  const JSON parameters = registrationCodeParameters(reply);
  // Both places must change together: responseID goes with the next verification, the stored info
  // with the next resend. A missing "requestID" leaves responseID empty.
  responseID = stringField(parameters, "requestID").value_or("");
  storeOtpInfo(parameters, identifyTimer::registration);
  if (auto resend = btn_resend.lock())
    OTPHandler::shared()->startCountdownWithDuration(OTPHandler::shared()->nextOtpDelay(reply),
                                                     identifyTimer::registration, resend, OTPSentToast::otpCodeSent,
                                                     /*isExpiry=*/false, std::nullopt);
}

void RegisterOTPController::tapBack(UIBarButtonItem&) { dismissFromLeft(*this); }
