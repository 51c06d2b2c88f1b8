/*
 * Drives the code step of activating a SIM as two service exchanges linked by `response_id`.
 * Asking for a code yields that ID and starts the resend countdown; continuing sends the ID back
 * with the typed code and a fresh PIN. Replies arrive in completions that hold the screen weakly
 * and hop to the main queue, where the error code picks between renewing the session, a message
 * and the next step. The ID is also stored with the code format, for a screen reopened during the
 * countdown. An accepted activation ends in the hand-over to the certificate list.
 */
#include "KORVANE_PELLIX/pkisim/SimActivationCode.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/pkisim/SimManage.h"
#include "KORVANE_PELLIX/pkisim/SimReplies.h"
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
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

// The countdown, the code format and the request ID are saved and read under this one context; a
// different value on either side would leave a reopened screen unable to find them.
constexpr identifyTimer kContext = identifyTimer::activateSim;
constexpr int64_t kWrongCode = 1004;

void applyPlaceholder(UITextField& field) {
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText("text.registration.otp.message"),
                         {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                          {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

}  // namespace

void SimActivationCode::loadView() { loadInterfaceFile(*this, "SimActivationCode"); }

// Prepares the controls and asks for no code itself; that is left to
// requestCodeUnlessCountingDown, which needs `msisdn` set before it runs.
void SimActivationCode::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto main = viewMain.lock();
  auto code = txt_authorization_code.lock();
  if (editionShowsCodeEntryHint() && main && code) addOTPHintLabel(*main, *code);
  addEndEditingTapGesture(*this);
  logAppWindow();
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.otp.enter"));
  auto resend = btn_resend.lock();
  auto button = btn_continue.lock();
  if (resend) resend->label->setText(localizedText("button.title.resend"));
  if (button) button->label->setText(localizedText("button.title.continue"));
  auto self = std::static_pointer_cast<SimActivationCode>(shared_from_this());
  if (code) {
    applyPlaceholder(*code);
    code->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    // Typing drives the continue button from here on: it starts disabled below, and each edit
    // passes it to formatOTPText together with the field.
    code->addTarget(self, &SimActivationCode::didChangeText, UIControlEventEditingChanged);
    code->setKeyboardType(UIKeyboardType::numberPad);
    code->setTextContentType("oneTimeCode");
    code->setAutocorrectionType(UITextAutocorrectionType::no);
    applyStandardHeight(*code, *view());
    code->separator = separator;
    code->isOTP = true;
  }
  if (button) {
    button->setEnabled(false);
    button->layer()->setBorderColor(UIColor::darkGray().cgColor());
    button->setupView();
    NSLayoutConstraint::activate({button->heightAnchor().constraintEqualToConstant(35)});
  }
  if (resend) {
    NSLayoutConstraint::activate({resend->heightAnchor().constraintEqualToConstant(35)});
    resend->addTarget(self, &SimActivationCode::resend_clicked, UIControlEventTouchUpInside);
  }
  auto logo = img_top.lock();
  auto bar = nav_bar.lock();
  if (logo && bar) NSLayoutConstraint::activate({logo->topAnchor().constraintEqualTo(bar->bottomAnchor())});
}

// MARK: The code request and its countdown

void SimActivationCode::requestCodeUnlessCountingDown() {
  auto resend = btn_resend.lock();
  // Restoring comes first so that pressing resend or reopening the screen during a countdown sends
  // no second request.
  if (restoreResendTimer()) {
    if (resend) resend->setEnabled(false);
    return;
  }
  if (resend) resend->setEnabled(true);
  activateInitialize();
}

// Asks the shared handler rather than this object whether a countdown runs, so a newly created
// screen gets the right answer too.
bool SimActivationCode::restoreResendTimer() {
  auto handler = OTPHandler::shared();
  auto resend = btn_resend.lock();
  if (!handler->isCountingDown(rawValue(kContext), /*isExpiry=*/false, std::nullopt)) {
    if (resend) resend->setEnabled(true);
    return false;
  }
  const OTPInfo info(loadOtpInfo(kContext));
  if (auto code = txt_authorization_code.lock()) code->applyFormat(info);
  // The code already sent answers the request it was sent for: kept with the format, so the
  // owner who came back can still send it before the countdown ends.
  if (!info.requestID.empty()) response_id = info.requestID;
  if (resend) {
    handler->startCountdownWithDuration(handler->getDurationFromStore(kContext, /*isExpiry=*/false, std::nullopt),
                                        kContext, resend, OTPSentToast::otpSent, /*isExpiry=*/false, std::nullopt);
    resend->setEnabled(false);
  }
  return true;
}

void SimActivationCode::activateInitialize() {
  if (msisdn.empty()) return log("MSISDN is empty", LogLevel::error);
  // The completion holds only a weak reference, so it does not itself keep the screen alive, and a
  // reply that finds the screen gone is dropped.
  SimManage::shared()->activateInitialize(
      std::static_pointer_cast<UIViewController>(shared_from_this()), msisdn,
      SimManage::Reply("SimActivationCode.activateInitialize", [weak = weakSelf(this)](std::optional<Data> body) {
        // No body: the client has hidden the spinner and said why.
        if (body) onMain(weak, &SimActivationCode::handleActivateInitializeResponse)(std::move(*body));
      }));
}

void SimActivationCode::handleActivateInitializeResponse(const Data& body) {
  auto reply = readSimReply(body, "SimActivationCode handleActivateInitializeResponse");
  if (!reply) return;
  const int64_t code = *integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  // Tested before the general failure below, since a refused token is also a non-zero code and
  // would otherwise end as a plain message instead of renewing the session and repeating the
  // request.
  if (refusesTheAccessToken(code)) {
    return onMain(weakSelf(this), [](SimActivationCode& self) {
      reauthActivateSimInit(self, Completion<>("SimActivationCode.retryActivateInitialize", [weak = weakSelf(&self)] {
                              if (auto shown = weak.lock()) shown->retryActivateInitialize();
                            }));
    })();
  }
  if (code != 0) {
    return onMain(weakSelf(this), [description](SimActivationCode& self) {
      hideSpinner(self);
      makeToast(*self.view(), description, HRToastConfig{});
    })();
  }
  hideSpinner(*this);
  // Taken before the reply is moved into the block below, which also stores this ID. A reply
  // without one leaves the previous ID in place.
  if (auto id = stringField(*reply, "responseID")) response_id = *id;
  onMain(weakSelf(this), [reply = std::move(*reply)](SimActivationCode& self) {
    auto resend = self.btn_resend.lock();
    if (resend) resend->setEnabled(false);
    // Runs before the stored entry is loaded again: the request ID is then added to the format
    // this call saved, not to an older one.
    OTPHandler::shared()->applyOTPFormat(OTPSentToast::otpSent, resend, {self.txt_authorization_code.lock()}, kContext,
                                         reply, /*isExpiry=*/false);
    // Beside the format, for a screen opened again while the countdown runs.
    JSON stored = loadOtpInfo(kContext);
    stored["requestID"] = self.response_id;
    storeOtpInfo(stored, kContext);
  })();
}

// MARK: The activation request

void SimActivationCode::continue_clicked(UIButton&) {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  onMain(weakSelf(this), [](SimActivationCode& self) { self.activateRequest(); })();
}

// Draws a fresh PIN on each call, retries included, and sends nothing without a typed code, a
// request ID and a PIN of full length. The PIN is captured by the completion, not kept in a
// member, so when two requests overlap each reply still goes on with the PIN its own request
// carried.
void SimActivationCode::activateRequest() {
  onMain(weakSelf(this), [](SimActivationCode& self) {
    const std::string pin = newSimPin();
    auto field = self.txt_authorization_code.lock();
    if (!field || field->text().empty()) return;
    if (self.response_id.empty()) return log("PKI initialize sim responseID is empty", LogLevel::error);
    if (pin.size() != kSimPinLength) return log("PKI SIM PIN could not be drawn", LogLevel::error);
    SimManage::shared()->activateRequest(
        std::static_pointer_cast<UIViewController>(self.shared_from_this()), self.response_id, field->text(), pin,
        SimManage::Reply("SimActivationCode.activateRequest", [weak = weakSelf(&self), pin](std::optional<Data> body) {
          if (body) onMain(weak, &SimActivationCode::handleActivateRequestResponse)(std::move(*body), pin);
        }));
  })();
}

// Sorts the reply by its error code: a refused token renews the session, 1004 shows the attempts
// left, 0 goes on to binding, and other codes show the service's description. `pin` is needed only
// for 0 and comes from the request this reply answers.
void SimActivationCode::handleActivateRequestResponse(const Data& body, const std::string& pin) {
  auto reply = readSimReply(body, "SimActivationCode handleActivateRequestResponse");
  if (!reply) return;
  const int64_t code = *integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  auto weak = weakSelf(this);
  if (refusesTheAccessToken(code)) {
    return onMain(weak, [](SimActivationCode& self) {
      reauthActivateSimRequest(self, Completion<>("SimActivationCode.retryActivateRequest", [weak = weakSelf(&self)] {
                                 if (auto shown = weak.lock()) shown->retryActivateRequest();
                               }));
    })();
  }
  if (code == kWrongCode) {
    auto remaining = integerField(*reply, "remainingCounter");
    if (!remaining) return;
    return onMain(weak, [description, count = *remaining](SimActivationCode& self) {
      showRemainingAttempts(self, description, count);
    })();
  }
  if (code == 0) {
    return onMain(weak, [reply = std::move(*reply), pin](SimActivationCode& self) {
      self.presentBindConfirmation(reply, pin);
    })();
  }
  onMain(weak, [description](SimActivationCode& self) {
    hideSpinner(self);
    makeToast(*self.view(), description, HRToastConfig{});
  })();
}

// Fills the certificate list completely before any screen closes, because its viewDidLoad already
// reads `isObject` and `res_pkiSimInfo`. When the reply carries a challenge but the one-time code
// or the signature cannot be had, it returns early and this screen stays up with nothing
// dismissed.
void SimActivationCode::presentBindConfirmation(const JSON& reply, const std::string& pin) {
  hideSpinner(*this);
  auto list = UIViewController::make<SimCertList>();
  if (auto challenge = objectField(reply, "authData")) {
    auto otp = currentOTP();
    if (!otp) return;
    auto signature = signWithDeviceKey(VexaAuthData(*challenge));
    if (!signature) return;
    list->otpString = std::move(*otp);
    list->authSignature = std::move(*signature);
  }
  if (auto id = stringField(reply, "responseID")) {
    response_id = *id;
    list->requestID = *id;
  }
  if (auto info = objectField(reply, "pkiSimInfo")) list->res_pkiSimInfo = std::move(*info);
  list->isObject = true;
  list->pkiSimPinString = pin;
  list->typeConfirm = "bind";
  list->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  list->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  // Read before dismissing, since a dismissed controller no longer has a presenter. The closures
  // then carry the pointers on: with SIM list, phone entry and this screen stacked, the first
  // dismissal leaves two, the second leaves the SIM list, and only then is the certificate list
  // presented on it.
  auto phoneEntry = presentingViewController();
  if (!phoneEntry) return;
  dismiss(/*animated=*/false, [phoneEntry, list] {
    auto simList = phoneEntry->presentingViewController();
    phoneEntry->dismiss(/*animated=*/false, [simList, list] {
      if (simList) simList->present(list, /*animated=*/false);
    });
  });
}

// MARK: Re-authentication

void SimActivationCode::reauthenticateForActivateRequest(bool authorized) {
  // A refusal leaves the screen as it is, with the typed code still in the field. Otherwise the
  // session is renewed first and the request sent from the completion, which checks that the
  // screen still exists.
  if (!authorized) return;
  renewSessionAtOnce(OperationKey::activate_sim_request, *this,
                     Completion<>("SimActivationCode.activateRequest", [weak = weakSelf(this)] {
                       if (auto shown = weak.lock()) shown->activateRequest();
                     }));
}

void SimActivationCode::reauthenticateForActivateInitialize(bool authorized) {
  if (!authorized) return;
  renewSessionAtOnce(OperationKey::activate_sim_init, *this,
                     Completion<>("SimActivationCode.activateInitialize", [weak = weakSelf(this)] {
                       if (auto shown = weak.lock()) shown->activateInitialize();
                     }));
}

// Starts over rather than resending: the code is read from the field again and a new PIN is drawn.
void SimActivationCode::retryActivateRequest() { activateRequest(); }

void SimActivationCode::retryActivateInitialize() { activateInitialize(); }

// MARK: Buttons and the code field

void SimActivationCode::resend_clicked(UIButton&) { requestCodeUnlessCountingDown(); }

void SimActivationCode::back_clicked(UIBarButtonItem&) {
  onMain(weakSelf(this), [](SimActivationCode& self) { dismissFromLeft(self); })();
}

void SimActivationCode::didChangeText(UITextField& textField) {
  auto* field = dynamic_cast<CustomTextField*>(&textField);
  if (!field) return;
  formatOTPText(*field, field->separator, /*isDeleting=*/false, btn_continue.lock().get(), std::nullopt);
}

// Accepts a change only when all inserted bytes are ASCII digits. An empty replacement passes,
// which is what keeps deleting possible; pasting "12-34" is refused whole, not filtered to 1234.
bool SimActivationCode::textFieldShouldChangeCharacters(UITextField&, NSRange, const std::string& replacement) {
  return std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void SimActivationCode::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void SimActivationCode::textFieldDidEndEditing(UITextField& textField) {
  // Whitespace alone counts as empty, so the hint removed when editing began comes back.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder(textField);
}

// Closes the keyboard and sends nothing; false keeps the key's default handling out.
bool SimActivationCode::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}
