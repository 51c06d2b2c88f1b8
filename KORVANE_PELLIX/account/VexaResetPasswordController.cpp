/*
 * Runs the screen that sets a new login password with a one-time code. A code request's reply sets
 * the code field's format and starts the resend countdown, and both are stored so that a later
 * resend tap can restore them while the delay runs. Edits in the three fields decide whether the
 * continue button is enabled; tapping it checks the input again, sends it with the current
 * responseID, and the result leads to the outcome screen or a message. Replies are passed to the
 * main queue through weak references before they touch the views.
 */
#include "KORVANE_PELLIX/account/VexaResetPasswordController.h"

#include "KORVANE_PELLIX/account/OwnerHelper.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// The stored format and the countdown are both filed under this one context; saving and restoring
// must use the same value, or a running delay would not be found again.
constexpr identifyTimer kContext = identifyTimer::resetPassword;
constexpr size_t kPasswordLength = 6;
// A minimum, used only when the service announced no code format; with a format the length must
// match exactly.
constexpr size_t kUnformattedCodeLength = 7;
constexpr int64_t kWrongResetCode = 3028;

// Empty text passes, which lets a deletion through, since its replacement string is empty.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing field counts as length 0, so it fails the length checks instead of being dereferenced.
size_t lengthOf(const std::shared_ptr<CustomTextField>& field) { return field ? countCharacters(field->text()) : 0; }

}  // namespace

void VexaResetPasswordController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void VexaResetPasswordController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) item->setTitle(localizedText("nav.password.reset"));
  if (auto logo = img_logo.lock()) logo->setImage(logoTopImage());
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    // The button starts disabled because all fields are empty; enableButtonWithTextField takes
    // over from the first edit. In this class setupView follows each change of the enabled state.
    button->setEnabled(false);
    button->setupView();
  }
  if (auto resend = btn_resend.lock()) resend->label->setText(localizedText("button.title.resend"));
  auto self = std::static_pointer_cast<VexaResetPasswordController>(shared_from_this());
  const std::pair<std::weak_ptr<CustomTextField>, const char*> fields[] = {
      {txt_otp, "placeholder.otp.code"},
      {txt_newPass, "placeholder.password.new"},
      {txt_confirmPass, "placeholder.password.confirm"}};
  for (const auto& [weak, key] : fields) {
    auto field = weak.lock();
    if (!field) continue;
    field->setPlaceholder(localizedText(key));
    applyStandardHeight(*field, *view());
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &VexaResetPasswordController::enableButtonWithTextField, UIControlEventEditingChanged);
  }
  if (auto code = txt_otp.lock()) {
    code->isOTP = true;
    code->setKeyboardType(UIKeyboardType::numberPad);
  }
  hideKeyBoard(*this);
}

// MARK: The code's format and the resend countdown

void VexaResetPasswordController::applyOtpInfo(JSON reply) {
  // The reply is moved into the closure because the work is queued and may run after this call has
  // returned.
  onMain(weakSelf(this),
         [reply = std::move(reply)](VexaResetPasswordController& self) { self.applyOtpInfoNow(reply); })();
}

void VexaResetPasswordController::applyOtpInfoNow(const JSON& reply) {
  // A refused request announces no code: its format and delay would only mislead.
  if (auto code = integerField(reply, "error"); code && *code != 0)
    return makeToast(*view(), stringField(reply, "errorDescription").value_or(""), HRToastConfig{});
  auto handler = OTPHandler::shared();
  const OTPInfo info(handler->otpFormat(reply));
  // A reply without a "responseID" leaves the earlier one in place, so the confirmation can still
  // refer to it.
  if (auto id = stringField(reply, "responseID")) responseID = *id;
  if (auto code = txt_otp.lock()) code->applyFormat(info);
  // What resumeRunningCountdown needs to rebuild the OTPInfo without asking the service; a key
  // renamed here must also be renamed where the store is read.
  storeOtpInfo(JSON{{"duration", handler->nextOtpDelay(reply)},
                    {"separator", handler->separator(reply)},
                    {"lengLeft", info.leftLeng},
                    {"lengRight", info.rightLeng},
                    {"leng", info.leng},
                    {"isEmptyFormat", info.isEmptyFormat},
                    {"requestID", info.requestID}},
               kContext);
  if (auto resend = btn_resend.lock())
    handler->startCountdown(reply, kContext, resend, OTPSentToast::otpSent, /*isExpiry=*/false, std::nullopt);
}

// Decides whether a resend tap may reach the service: true means the delay still runs and the
// earlier code request stays in force.
bool VexaResetPasswordController::resumeRunningCountdown() {
  auto handler = OTPHandler::shared();
  auto resend = btn_resend.lock();
  if (!handler->isCountingDown(rawValue(kContext), /*isExpiry=*/false, std::nullopt)) {
    if (resend) resend->setEnabled(true);
    return false;
  }
  OTPInfo info(loadOtpInfo(kContext));
  if (auto code = txt_otp.lock()) code->applyFormat(info);
  // The restored identifier replaces the current one, so that the confirmation names the request
  // the stored format belongs to.
  responseID = info.requestID;
  if (resend) {
    // The duration comes from the store and not from a reply, as no request was made; for the same
    // reason no "sent" toast is passed, unlike in applyOtpInfoNow.
    handler->startCountdownWithDuration(handler->getDurationFromStore(kContext, /*isExpiry=*/false, std::nullopt),
                                        kContext, resend, std::nullopt, /*isExpiry=*/false, std::nullopt);
    resend->setEnabled(false);
  }
  return true;
}

void VexaResetPasswordController::clicked_resend(UIButton&) {
  if (resumeRunningCountdown()) return;
  OwnerHelper::shared()->requestPasswordReset(
      username, Completion<std::optional<VexaForgotPasswordStep1>>(
                    "VexaResetPasswordController.handleResendReply",
                    [weak = weakSelf(this)](std::optional<VexaForgotPasswordStep1> reply) {
                      // The completion holds the screen weakly and moves to the main queue,
                      // because handling the reply changes views.
                      onMain(weak, &VexaResetPasswordController::handleResendReply)(std::move(reply));
                    }));
}

void VexaResetPasswordController::handleResendReply(const std::optional<VexaForgotPasswordStep1>& reply) {
  // The whole JSON object is passed on, since OTPHandler picks the format, separator and delay out
  // of the raw reply. Without a reply the screen stays as it was.
  if (reply) applyOtpInfo(reply->json);
}

// MARK: Sending

void VexaResetPasswordController::showMismatch() {
  // Also shown for an empty password field, not just for two that differ.
  onMain(weakSelf(this), [](VexaResetPasswordController& self) {
    if (auto label = self.lbl_result.lock()) label->setText(localizedText("result.password.not.match"));
  })();
}

void VexaResetPasswordController::clicked_continue(UIButton&) {
  // Clears the previous attempt's message first, so that it cannot be taken for the result of this
  // one.
  if (auto label = lbl_result.lock()) label->setText(std::string());
  auto newPass = txt_newPass.lock();
  auto confirm = txt_confirmPass.lock();
  auto code = txt_otp.lock();
  if (!newPass || newPass->text().empty()) return showMismatch();
  if (!confirm || confirm->text().empty() || confirm->text() != newPass->text()) return showMismatch();
  if (!code || code->text().empty()) return;
  if (responseID.empty()) return;
  // Shown only once the checks have passed: handleResetResult is what hides it, so a return after
  // this point without a request would leave it up.
  showSpinner(*this);
  OwnerHelper::shared()->confirmPasswordReset(
      username, responseID, code->text(), newPass->text(),
      Completion<std::optional<VexaForgotPasswordStep2>>(
          "VexaResetPasswordController.handleResetResult",
          [weak = weakSelf(this)](std::optional<VexaForgotPasswordStep2> result) {
            onMain(weak, &VexaResetPasswordController::handleResetResult)(std::move(result));
          }));
}

void VexaResetPasswordController::handleResetResult(const std::optional<VexaForgotPasswordStep2>& result) {
  // Comes before the branches so that each outcome, failures included, removes the spinner.
  hideSpinner(*this);
  // No reply, or one without an integer "error" (an empty or unreadable body), is no success.
  if (!result || !result->hasErrorCode) return showServerFailure(*this, 0);
  if (result->error == 0) {
    auto outcome = UIViewController::make<ResultController>();
    outcome->resultStatus = "ResetPassword";
    return presentOverFullScreen(*this, outcome);
  }
  std::string text = result->errorDescription;
  // This one code gets the service's reset contact appended to its description; the contact may be
  // absent, so it is tested before use.
  if (result->error == kWrongResetCode) {
    auto contact = RsspAPI::loadCAInfomation();
    text += ". " + (contact ? displayUppercased(contact->resetPassword) : std::string());
  }
  makeToast(*view(), text, HRToastConfig{});
}

void VexaResetPasswordController::clicked_back(UIBarButtonItem&) { dismissFromLeft(*this); }

// MARK: The fields

bool VexaResetPasswordController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                                  const std::string& replacement) {
  // Edits in a field of another type are refused outright.
  if (!dynamic_cast<CustomTextField*>(&textField)) return false;
  auto code = txt_otp.lock();
  if (&textField != code.get()) return true;
  // `code` cannot be null here, because the address of `textField` equals it. A pasted "12a4" is
  // refused as a whole; the digits are not picked out of it.
  return shouldChangeOTPText(textField, range, replacement, *code) && onlyDigits(replacement);
}

void VexaResetPasswordController::enableButtonWithTextField(UITextField& textField) {
  auto code = txt_otp.lock();
  auto button = btn_continue.lock();
  if (!code || !button) return;
  // Formatting comes before measuring, so the length below is that of the text as it now stands in
  // the field.
  if (&textField == code.get())
    formatOTPText(textField, code->separator, /*isDeleting=*/false, button.get(), std::nullopt);
  const size_t codeLength = lengthOf(code);
  // With an announced length of 6, five or seven characters keep the button disabled. Without a
  // format, seven or more are enough.
  const bool codeComplete =
      code->isEmptyFormat ? codeLength >= kUnformattedCodeLength : static_cast<int64_t>(codeLength) == code->leng;
  // Only lengths are compared here; whether the two passwords match is left to clicked_continue,
  // so a mismatch gives a message and not a dead button.
  button->setEnabled(lengthOf(txt_newPass.lock()) >= kPasswordLength &&
                     lengthOf(txt_confirmPass.lock()) >= kPasswordLength && codeComplete);
  button->setupView();
}

// The hint is removed as soon as editing starts, in both its styled and plain forms;
// textFieldDidEndEditing puts it back if the field stays blank.
void VexaResetPasswordController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
  if (auto label = lbl_result.lock()) label->setText(std::string());
}

void VexaResetPasswordController::applyEndPlaceholder(UITextField& field) {
  // The confirmation hint is the fallback, so a further field using this delegate would show it
  // too unless it gets its own case.
  const char* key = &field == txt_otp.lock().get()       ? "text.registration.otp.message"
                    : &field == txt_newPass.lock().get() ? "placeholder.password.new"
                                                         : "placeholder.password.confirm";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void VexaResetPasswordController::textFieldDidEndEditing(UITextField& textField) {
  // Text made only of spaces or line breaks counts as blank for the placeholder, though the text
  // itself is not changed.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty())
    applyEndPlaceholder(textField);
  auto newPass = txt_newPass.lock();
  auto confirm = txt_confirmPass.lock();
  auto code = txt_otp.lock();
  auto button = btn_continue.lock();
  // While either password is empty the button keeps the state the last edit gave it.
  if (!button || !code || lengthOf(newPass) == 0 || lengthOf(confirm) == 0) return;
  button->setEnabled(!code->text().empty() && static_cast<int64_t>(lengthOf(code)) == code->leng);
  button->setupView();
}

bool VexaResetPasswordController::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  // The return key only closes the keyboard; returning false declines the field's default
  // handling, and nothing is sent.
  return false;
}
