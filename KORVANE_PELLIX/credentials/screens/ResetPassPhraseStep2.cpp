/*
 * Runs the step of a passphrase reset in which the user enters a one-time code and the new
 * passphrase twice. Requesting a code yields a responseID and a code format, which are applied to
 * the field and stored with the resend countdown, so a reopened screen can carry on with the same
 * code. The confirm sends that identifier with the code and passphrase through CertificateHelper,
 * and an accepted one leads to ResultController. Both replies are read by readAnswer and sorted by
 * error code into success, renewed authentication, loss of the activation or a message. The field
 * callbacks decide when Continue is enabled.
 */
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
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
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// The countdown and the stored code format are both kept under this key, so reading and writing
// must use the same one.
constexpr identifyTimer kContext = identifyTimer::resetPassPhrase;
constexpr size_t kShortestPassphrase = 6;
constexpr size_t kUnformattedCodeLength = 7;
constexpr double kOutcomeDelay = 0.5;
constexpr double kButtonHeight = 35;
constexpr int64_t kWrongCode = 1004;

// An empty text passes, which lets a deletion through, as its replacement is empty.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing field counts as length 0, so it fails any minimum length.
size_t lengthOf(const std::shared_ptr<CustomTextField>& field) { return field ? countCharacters(field->text()) : 0; }

// The two ranges are inclusive and do not overlap: 3210 asks for authentication again, while 3211
// resets the activation.
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }
bool refusesTheSession(int64_t code) { return code >= 3208 && code <= 3210; }

/// The reply's object, its integer "error" and its text "errorDescription"; none of them for a
/// body that is not such an object.
struct Answer {
  JSON reply;
  int64_t code;
  std::string description;
};

// fragmentsAllowed lets a bare value such as 5 decode, and the object check then rejects it.
// Callers treat an empty result as a server failure, while a missing description only becomes an
// empty text.
std::optional<Answer> readAnswer(const Data& data) {
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  auto code = integerField(*decoded, "error");
  if (!code) return std::nullopt;
  return Answer{*decoded, *code, stringField(*decoded, "errorDescription").value_or("")};
}

void fixHeight(UIView& view, double height) {
  NSLayoutConstraint::activate({view.heightAnchor().constraintEqualToConstant(height)});
}

}  // namespace

void ResetPassPhraseStep2::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// Prepares the three fields and the two buttons. No code is requested here.
void ResetPassPhraseStep2::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto resend = btn_resend.lock();
  if (resend) {
    resend->progressBar->setHidden(false);
    resend->numberDelay->setHidden(false);
    resend->progressBar->createCircularPath();
  }
  auto main = viewMain.lock();
  auto confirm = txt_confirmPassphrase.lock();
  // The hint is placed relative to the confirm field, so both views must exist.
  if (editionShowsCodeEntryHint() && main && confirm) addOTPHintLabel(*main, *confirm);
  hideKeyBoard(*this);
  logAppWindow();
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.passphrase.forgot"));
  auto button = btn_continue.lock();
  if (button) button->label->setText(localizedText("button.title.continue"));
  if (resend) resend->label->setText(localizedText("button.title.resend"));
  auto code = txt_email_otp.lock();
  if (code) {
    code->setKeyboardType(UIKeyboardType::numberPad);
    // Lets the system offer a code received by message above the keyboard.
    code->setTextContentType("oneTimeCode");
  }
  auto self = std::static_pointer_cast<ResetPassPhraseStep2>(selfController());
  // The three fields share one delegate and one edit handler, which tell them apart by address. A
  // missing outlet is skipped.
  for (const auto& field : {code, txt_newPassphrase.lock(), confirm}) {
    if (!field) continue;
    applyPlaceholder(*field);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &ResetPassPhraseStep2::enableButtonWithTextField, UIControlEventEditingChanged);
    applyStandardHeight(*field, *view());
  }
  if (button) {
    // The fields start empty, so Continue stays off until enableButtonWithTextField finds them
    // complete. setupView follows the change of state here as it does elsewhere.
    button->setEnabled(false);
    button->setupView();
    fixHeight(*button, kButtonHeight);
  }
  if (resend) fixHeight(*resend, kButtonHeight);
  if (code) code->isOTP = true;
}

// Also called when a field is left blank, because textFieldDidBeginEditing removes the
// placeholder. A field that is neither the code nor the new passphrase gets the confirm text.
void ResetPassPhraseStep2::applyPlaceholder(UITextField& field) {
  const char* key = &field == txt_email_otp.lock().get()       ? "text.registration.otp.message"
                    : &field == txt_newPassphrase.lock().get() ? "placeholder.passphrase.new"
                                                               : "placeholder.passphrase.confirm";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

// MARK: The code request

void ResetPassPhraseStep2::requestResetCode() {
  // While the countdown runs, the earlier code is still in use: its state is restored and no new
  // request is sent.
  if (restorePendingCountdown()) return;
  if (auto resend = btn_resend.lock()) resend->setEnabled(true);
  sendResetRequest();
}

// Skips the countdown check, so the retry after renewed authentication sends the request directly.
void ResetPassPhraseStep2::sendResetRequest() {
  if (!credentialID) return;
  CertificateHelper::shared()->resetPassphraseRequest(selfController(), *credentialID, resetRequestCompletion());
}

// Returns true when a countdown is running and its state has been put back, and false when the
// caller should request a new code.
bool ResetPassPhraseStep2::restorePendingCountdown() {
  auto handler = OTPHandler::shared();
  auto resend = btn_resend.lock();
  if (!handler->isCountingDown(rawValue(kContext), /*isExpiry=*/false, std::nullopt)) {
    if (resend) resend->setEnabled(true);
    return false;
  }
  // The stored entry supplies both the format of the code field and the identifier that
  // applyCodeFormat saved beside it.
  const OTPInfo info(loadOtpInfo(kContext));
  if (auto code = txt_email_otp.lock()) code->applyFormat(info);
  // An empty identifier is none: the confirm then waits for a new code.
  responseID = info.requestID.empty() ? std::nullopt : std::optional<std::string>(info.requestID);
  if (resend) {
    // Resumes with the duration from the store, so reopening the screen does not start a fresh
    // wait.
    handler->startCountdownWithDuration(handler->getDurationFromStore(kContext, /*isExpiry=*/false, std::nullopt),
                                        kContext, resend, std::nullopt, /*isExpiry=*/false, std::nullopt);
    resend->setEnabled(false);
  }
  return true;
}

Completion<std::optional<Data>> ResetPassPhraseStep2::resetRequestCompletion() {
  return Completion<std::optional<Data>>(
      "ResetPassPhraseStep2.handleResetRequestReply", [weak = weakSelf(this)](std::optional<Data> reply) {
        // Without a reply the client has hidden the spinner and said why.
        if (reply) onMain(weak, &ResetPassPhraseStep2::handleResetRequestReply)(std::move(*reply));
      });
}

// Handles the reply to the code request. Success is the only outcome that stores an identifier and
// a format.
void ResetPassPhraseStep2::handleResetRequestReply(const Data& data) {
  hideSpinner(*this);
  auto answer = readAnswer(data);
  if (!answer) return showServerFailure(*this, 0);
  if (answer->code == 0) {
    // Set before applyCodeFormat, which writes responseID into the store.
    if (auto id = stringField(answer->reply, "responseID")) responseID = *id;
    return applyCodeFormat(answer->reply);
  }
  if (endsTheActivation(answer->code)) return resetActivationState(selfController(), answer->description);
  if (refusesTheSession(answer->code))
    return reauthResetPassphraseStep1(*this,
                                      Completion<>("ResetPassPhraseStep2.sendResetRequest", [weak = weakSelf(this)] {
                                        // After renewed authentication the code request is sent
                                        // again, provided the screen still exists.
                                        if (auto self = weak.lock()) self->sendResetRequest();
                                      }));
  makeToast(*view(), answer->description, HRToastConfig{});
}

void ResetPassPhraseStep2::applyCodeFormat(const JSON& reply) {
  auto resend = btn_resend.lock();
  // Resend goes off first, and applyOTPFormat then receives the same button along with the
  // countdown context.
  if (resend) resend->setEnabled(false);
  auto code = txt_email_otp.lock();
  OTPHandler::shared()->applyOTPFormat(std::nullopt, resend, {code}, kContext, reply, /*isExpiry=*/false);
  // The stored format names no request: a screen opened again during the countdown confirms
  // with the identifier kept beside it.
  JSON stored = loadOtpInfo(kContext);
  // A missing identifier is stored as an empty text, which restorePendingCountdown turns back into
  // none.
  stored["requestID"] = responseID.value_or("");
  storeOtpInfo(stored, kContext);
}

// MARK: The confirm

void ResetPassPhraseStep2::resetPassphraseConfirm() {
  auto code = txt_email_otp.lock();
  auto confirm = txt_confirmPassphrase.lock();
  // Nothing is sent without a credential, an identifier from a code request, a code and a
  // passphrase.
  if (!credentialID || !responseID || !code || code->text().empty() || !confirm || confirm->text().empty()) return;
  CertificateHelper::shared()->resetPassphraseConfirm(
      selfController(), *credentialID, *responseID, code->text(), confirm->text(),
      Completion<std::optional<Data>>(
          "ResetPassPhraseStep2.handleResetConfirmReply", [weak = weakSelf(this)](std::optional<Data> reply) {
            // An empty reply is not handled further, and the weak reference drops a reply that
            // arrives after the screen has closed.
            if (reply) onMain(weak, &ResetPassPhraseStep2::handleResetConfirmReply)(std::move(*reply));
          }));
}

void ResetPassPhraseStep2::handleResetConfirmReply(const Data& data) {
  auto answer = readAnswer(data);
  if (!answer) {
    hideSpinner(*this);
    return showServerFailure(*this, 0);
  }
  if (answer->code == 0) {
    // The spinner stays up through the half second before presentOutcome, which hides it.
    showSpinner(*this);
    DispatchQueue::main().asyncAfter(kOutcomeDelay, [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->presentOutcome();
    });
    return;
  }
  hideSpinner(*this);
  if (answer->code == kWrongCode) {
    // remainingCounter is optional in the reply, and the attempts message is shown only when it is
    // present.
    if (auto left = integerField(answer->reply, "remainingCounter"))
      showRemainingAttempts(*this, answer->description, *left);
    return;
  }
  // Code 3000 is treated like a refused session here, which the handler of the code request does
  // not do.
  if (answer->code == 3000 || refusesTheSession(answer->code))
    return reauthResetPassphraseStep2(*this,
                                      Completion<>("ResetPassPhraseStep2.retryResetConfirm", [weak = weakSelf(this)] {
                                        if (auto self = weak.lock()) self->retryResetConfirm();
                                      }));
  if (endsTheActivation(answer->code)) return resetActivationState(selfController(), answer->description);
  makeToast(*view(), answer->description, HRToastConfig{});
}

// Hides the spinner first, so that it is not left on this screen under the outcome presented over
// it.
void ResetPassPhraseStep2::presentOutcome() {
  hideSpinner(*this);
  auto outcome = UIViewController::make<ResultController>();
  // The outcome screen's own spelling of this mode.
  outcome->resultStatus = "resetPasspharse";
  outcome->credentialID = credentialID;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, outcome);
}

// MARK: Actions

void ResetPassPhraseStep2::clicked_resend(UIButton&) { requestResetCode(); }

void ResetPassPhraseStep2::clicked_continue(UIButton&) {
  // Clears an earlier mismatch message, so that it does not stay up while a matching pair is sent.
  if (auto label = lbl_result.lock()) label->setText(std::string());
  auto next = txt_newPassphrase.lock();
  auto confirm = txt_confirmPassphrase.lock();
  // Two empty or missing fields also compare equal, but resetPassphraseConfirm then returns
  // without sending.
  if ((next ? next->text() : std::string()) == (confirm ? confirm->text() : std::string()))
    return resetPassphraseConfirm();
  onMain(weakSelf(this), [](ResetPassPhraseStep2& self) {
    if (auto label = self.lbl_result.lock()) label->setText(localizedText("result.passphrase.not.match"));
  })();
}

void ResetPassPhraseStep2::clicked_back(UIBarButtonItem&) { dismissFromLeft(*this); }

// MARK: The fields

bool ResetPassPhraseStep2::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                           const std::string& replacement) {
  auto code = txt_email_otp.lock();
  // The passphrase fields accept any change. Only the code field is restricted.
  if (!code || &textField != code.get()) return true;
  // Both tests must pass, so pasting 12a4 is refused because of the letter.
  return shouldChangeOTPText(textField, range, replacement, *code) && onlyDigits(replacement);
}

// Runs after each edit in any of the three fields and works out the whole condition anew, so the
// order in which they are filled does not matter.
void ResetPassPhraseStep2::enableButtonWithTextField(UITextField& textField) {
  auto code = txt_email_otp.lock();
  auto button = btn_continue.lock();
  if (!code || !button) return;
  // Formatting comes before the length is taken, so the check below sees the text as it stands in
  // the field.
  if (&textField == code.get())
    formatOTPText(textField, code->separator, /*isDeleting=*/false, button.get(), std::nullopt);
  // Without a format, a code of at least 7 is complete. With one, the length must equal leng
  // exactly: for a leng of 6, a length of 5 or 7 keeps Continue off.
  const size_t codeLength = lengthOf(code);
  const bool complete =
      code->isEmptyFormat ? codeLength >= kUnformattedCodeLength : static_cast<int64_t>(codeLength) == code->leng;
  // Both passphrases need a length of at least 6. Whether they match is checked only on Continue,
  // so a differing pair can still enable it.
  button->setEnabled(complete && lengthOf(txt_newPassphrase.lock()) >= kShortestPassphrase &&
                     lengthOf(txt_confirmPassphrase.lock()) >= kShortestPassphrase);
  button->setupView();
}

// Removes both kinds of placeholder while the field is edited, and the result message, which
// belongs to the previous attempt.
void ResetPassPhraseStep2::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
  if (auto label = lbl_result.lock()) label->setText(std::string());
}

void ResetPassPhraseStep2::textFieldDidEndEditing(UITextField& textField) {
  // A field holding only spaces or line breaks counts as blank here and gets its placeholder set
  // again, but its text is not changed.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder(textField);
  auto code = txt_email_otp.lock();
  auto button = btn_continue.lock();
  if (!code || !button || lengthOf(txt_newPassphrase.lock()) == 0 || lengthOf(txt_confirmPassphrase.lock()) == 0)
    return;
  button->setEnabled(!code->text().empty() && static_cast<int64_t>(lengthOf(code)) == code->leng);
  button->setupView();
}

bool ResetPassPhraseStep2::textFieldShouldReturn(UITextField&) {
  // Forces the field to give up the keyboard even if it would refuse.
  view()->endEditing(/*force=*/true);
  return false;
}
