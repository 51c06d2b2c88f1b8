/*
 * Runs the code-entry screen of an e-mail change: asks the service for two codes, takes them from
 * two fields and confirms with both. sendChangeEmailRequest either resumes a running countdown or
 * sends a new request; both ways end with responseID set, which confirmEmailChange sends along
 * with the codes. Replies pass through onMain before they touch the screen and then branch on the
 * reply's "error" number. A session refused with 3208 to 3210 leads back to the step that was
 * refused. viewDidLoad sends nothing, so credentialID and newEmail must be set and
 * sendChangeEmailRequest called from outside.
 */
#include "KORVANE_PELLIX/account/EmailStep2.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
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
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// The countdown, the stored format and its loading all go by this one value; if they differed, a
// resumed screen would not find what the reply left.
constexpr identifyTimer kContext = identifyTimer::changeEmail;
/// Which change the stored format belongs to: its credential and new address, kept beside the
/// format so that a countdown resumes only for the same change.
constexpr char kPendingChangeKey[] = "2-otp-change";

// Empty text passes, which lets a deletion through, since its replacement is empty. Only ASCII
// digits count: "12a" fails.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Counts the text as shown, separators included: with a `leng` of 7, "123-456" is full and
// "123456" is not. A field that is gone counts as not full.
bool hasFullLength(const std::weak_ptr<CustomTextField>& weak) {
  auto field = weak.lock();
  return field && static_cast<int64_t>(countCharacters(field->text())) == field->leng;
}

// True for empty text as well, because nothing is found in it.
bool onlySpacesAndTabs(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Storing and comparing both build the object here, so the two cannot drift apart in shape.
JSON pendingChange(int64_t credentialID, const std::string& newEmail) {
  return JSON{{"credentialID", credentialID}, {"newEmail", newEmail}};
}

// A stored text that does not parse gives a discarded value, which equals no object, so it counts
// as another change and leads to a new request.
bool isPendingChange(int64_t credentialID, const std::string& newEmail) {
  auto stored = VexaKeystore::shared()->load(kPendingChangeKey);
  if (!stored) return false;
  return JSON::parse(*stored, nullptr, /*allow_exceptions=*/false) == pendingChange(credentialID, newEmail);
}

// Bad input gives a discarded value instead of an exception, so callers test is_discarded() before
// reading any field.
JSON parsedBody(const Data& body) { return JSON::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false); }

}  // namespace

void EmailStep2::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void EmailStep2::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto main = viewMain.lock();
  auto fresh = otpNewEmail.lock();
  if (editionShowsCodeEntryHint() && main && fresh) addOTPHintLabel(*main, *fresh);
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.change.email"));
  auto button = btn_continue.lock();
  auto resend = btn_resend.lock();
  if (button) {
    button->label->setText(localizedText("button.title.continue"));
    button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  }
  if (resend) {
    resend->label->setText(localizedText("button.title.resend"));
    resend->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  }
  auto self = std::static_pointer_cast<EmailStep2>(shared_from_this());
  for (const auto& weak : {otpOldEmail, otpNewEmail}) {
    auto field = weak.lock();
    if (!field) continue;
    applyStandardHeight(*field, *view());
    applyPlaceholder(*field);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    // The delegate accepts or refuses an edit beforehand; this target formats the text once the
    // edit is in.
    field->addTarget(self, &EmailStep2::didChangeTextWithTextField, UIControlEventEditingChanged);
    field->isOTP = true;
  }
  // Both codes are still empty, so continue starts disabled; textFieldDidEndEditing decides on it
  // from then on.
  if (button) {
    button->setEnabled(false);
    button->setupView();
  }
  hideKeyBoard(*this);
}

// Tells the fields apart by address: the one that is otpOldEmail gets the current address's text,
// any other the new one's.
void EmailStep2::applyPlaceholder(UITextField& field) {
  const char* key = &field == otpOldEmail.lock().get() ? "placeholder.otp.email.current" : "placeholder.otp.email.new";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void EmailStep2::sendChangeEmailRequest() {
  auto handler = OTPHandler::shared();
  auto resend = btn_resend.lock();
  // Mended: the countdown resumes only for the change it was started for; another credential
  // or address would otherwise confirm the earlier change with the new one's codes.
  const bool sameChange = credentialID && newEmail && isPendingChange(*credentialID, *newEmail);
  // The same change is not enough by itself: once the resend delay has run out, the same
  // credential and address send a new request.
  if (sameChange && handler->isCountingDown(rawValue(kContext), /*isExpiry=*/false, std::nullopt)) {
    const OTPInfo info(loadOtpInfo(kContext));
    for (const auto& weak : {otpOldEmail, otpNewEmail})
      if (auto field = weak.lock()) field->applyFormat(info);
    // A screen made anew has no responseID of its own; without the stored one the codes would be
    // confirmed against no request.
    responseID = info.requestID;
    if (resend) {
      handler->startCountdownWithDuration(handler->getDurationFromStore(kContext, /*isExpiry=*/false, std::nullopt),
                                          kContext, resend, std::nullopt, /*isExpiry=*/false, std::nullopt);
      resend->setEnabled(false);
    }
    return;
  }
  if (resend) resend->setEnabled(true);
  sendRequest();
}

// Does not look at the countdown, unlike sendChangeEmailRequest. Without a credential or an
// address nothing is sent.
void EmailStep2::sendRequest() {
  if (!credentialID || !newEmail) return;
  CertificateHelper::shared()->changeEmailRequest(
      std::static_pointer_cast<UIViewController>(shared_from_this()), *credentialID, *newEmail,
      CertificateHelper::Reply("EmailStep2.handleChangeEmailRequestReply",
                               [weak = weakSelf(this)](std::optional<Data> body) {
                                 // The reply holds the screen weakly, so one that arrives after
                                 // the screen is gone is dropped.
                                 if (auto self = weak.lock()) self->handleChangeEmailRequestReply(std::move(body));
                               }));
}

void EmailStep2::clicked_resend(UIButton&) { sendChangeEmailRequest(); }

void EmailStep2::handleChangeEmailRequestReply(std::optional<Data> body) {
  if (!body) return;
  onMain(weakSelf(this), [body = std::move(*body)](EmailStep2& self) {
    JSON reply = parsedBody(body);
    if (reply.is_discarded()) {
      // requestReplied, which otherwise hides the spinner, is not reached on this path.
      hideSpinner(self);
      return log("KORVANE_PELLIX/EmailStep2-handleChangeEmailRequestReply: the reply is not JSON", LogLevel::error);
    }
    // Set before requestReplied runs, so the id is in place when the fields become ready. A reply
    // without one leaves the earlier value.
    if (auto id = stringField(reply, "responseID")) self.responseID = *id;
    onMain(weakSelf(&self), &EmailStep2::requestReplied)(std::move(reply));
  })();
}

// Tries the re-authentication numbers first, then success. Everything else, a missing "error"
// included, falls through to the toast, with an empty text if there is no description.
void EmailStep2::requestReplied(const JSON& reply) {
  const auto code = integerField(reply, "error");
  hideSpinner(*this);
  if (code && *code >= 3208 && *code <= 3210) {
    view()->setUserInteractionEnabled(true);
    return reauthChangeEmailStep1(*this, Completion<>("EmailStep2.retryChangeEmailStep1", [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->retryChangeEmailStep1();
    }));
  }
  if (code == 0) {
    std::vector<std::shared_ptr<CustomTextField>> fields;
    for (const auto& weak : {otpOldEmail, otpNewEmail})
      if (auto field = weak.lock()) fields.push_back(field);
    OTPHandler::shared()->applyOTPFormat(OTPSentToast::otpSent, btn_resend.lock(), fields, kContext, reply,
                                         /*isExpiry=*/false);
    // Stored only once the service has accepted the request, and beside the format applied just
    // above, so that a later resume matches a request that really went out.
    if (credentialID && newEmail)
      VexaKeystore::shared()->store(pendingChange(*credentialID, *newEmail).dump(), kPendingChangeKey);
    return;
  }
  makeToast(*view(), stringField(reply, "errorDescription").value_or(""), HRToastConfig{});
}

// Goes straight to sendRequest, since the refused request still has to be sent whatever the
// countdown says.
void EmailStep2::retryChangeEmailStep1() { sendRequest(); }

// Reads the fields again, so the codes already typed are sent without the user entering them a
// second time.
void EmailStep2::retryChangeEmailStep2() { confirmEmailChange(); }

void EmailStep2::clicked_continue(UIButton&) { onMain(weakSelf(this), &EmailStep2::confirmEmailChange)(); }

void EmailStep2::confirmEmailChange() {
  auto old = otpOldEmail.lock();
  auto fresh = otpNewEmail.lock();
  if (!old || !fresh || old->text().empty() || fresh->text().empty() || !credentialID) return;
  // responseID comes from the latest request's reply or, after a resume, from the stored format;
  // it names the request the two codes belong to.
  CertificateHelper::shared()->changeEmailConfirm(
      std::static_pointer_cast<UIViewController>(shared_from_this()), old->text(), fresh->text(), responseID,
      *credentialID,
      CertificateHelper::Reply("EmailStep2.handleCodeCheckReply", [weak = weakSelf(this)](std::optional<Data> body) {
        if (auto self = weak.lock()) self->handleCodeCheckReply(std::move(body));
      }));
}

void EmailStep2::handleCodeCheckReply(std::optional<Data> body) {
  if (!body) return;
  onMain(weakSelf(this), [body = std::move(*body)](EmailStep2& self) {
    JSON reply = parsedBody(body);
    if (reply.is_discarded()) {
      // The client has stopped the spinner; a reply that cannot be read changes nothing.
      return log("KORVANE_PELLIX/EmailStep2-handleCodeCheckReply: the reply is not JSON", LogLevel::error);
    }
    self.confirmationReplied(reply);
  })();
}

// Success opens the outcome screen; the other numbers are sorted in the second closure, where the
// order of the tests runs from special cases to the plain toast.
void EmailStep2::confirmationReplied(const JSON& reply) {
  const auto code = integerField(reply, "error");
  const std::string description = stringField(reply, "errorDescription").value_or("");
  hideSpinner(*this);
  if (code == 0) {
    return onMain(weakSelf(this), [](EmailStep2& self) {
      auto outcome = UIViewController::make<ResultController>();
      outcome->resultStatus = "changeEmail";
      outcome->credentialID = self.credentialID;
      presentOverFullScreen(self, outcome);
    })();
  }
  // Captured by value, because `reply` refers to a local of the calling closure, which may be gone
  // by the time this runs.
  onMain(weakSelf(this), [code, description, reply](EmailStep2& self) {
    if (code && *code >= 3208 && *code <= 3210)
      return reauthChangeEmailStep2(self, Completion<>("EmailStep2.retryChangeEmailStep2", [weak = weakSelf(&self)] {
                                      if (auto shown = weak.lock()) shown->retryChangeEmailStep2();
                                    }));
    // 3211 to 3213 are handled apart from the re-authentication range: 3210 still retries the
    // confirmation, 3211 resets the activation.
    if (code && *code >= 3211 && *code <= 3213)
      return resetActivationState(std::static_pointer_cast<UIViewController>(self.shared_from_this()), description);
    // Returns with or without a counter, so the toast below is not shown for this number.
    if (code == 1004) {
      if (auto left = integerField(reply, "remainingCounter")) showRemainingAttempts(self, description, *left);
      return;
    }
    makeToast(*self.view(), description, HRToastConfig{});
  })();
}

// Both tests must agree. Pasting "12-3" is refused because of the dash, even though the field
// shows separators itself; those are put in by formatOTPText after the edit.
bool EmailStep2::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                 const std::string& replacement) {
  auto* code = dynamic_cast<CustomTextField*>(&textField);
  if (!code) return false;
  return shouldChangeOTPText(textField, range, replacement, *code) && onlyDigits(replacement);
}

void EmailStep2::didChangeTextWithTextField(UITextField& textField) {
  if (auto* code = dynamic_cast<CustomTextField*>(&textField))
    formatOTPText(textField, code->separator, /*isDeleting=*/false, nullptr, std::nullopt);
}

void EmailStep2::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

// Puts back the placeholder that textFieldDidBeginEditing removed, if the field was left blank.
// The continue button is judged here, when a field loses focus, and not at each keystroke.
void EmailStep2::textFieldDidEndEditing(UITextField& textField) {
  if (onlySpacesAndTabs(textField.text())) applyPlaceholder(textField);
  auto button = btn_continue.lock();
  if (!button) return;
  button->setEnabled(hasFullLength(otpOldEmail) && hasFullLength(otpNewEmail));
  button->setupView();
}

// Ending the editing also runs textFieldDidEndEditing, which brings the continue button up to
// date.
bool EmailStep2::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

// Clears neither the stored format nor the pending change, so coming back for the same change can
// resume the countdown.
void EmailStep2::step2to1_back(UIBarButtonItem&) { dismissFromLeft(*this); }
