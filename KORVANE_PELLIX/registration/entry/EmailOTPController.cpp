/*
 * Runs the e-mail step of registration: it takes an address, has a code sent to it, checks the
 * code and moves on to the next screen. Ending the edit of a field decides which buttons work;
 * Send and Continue can start requests whose answers are handled on the main queue. The answer of
 * isExistCard has three states: empty stops the step, true leads to IdentityUpdate and false to
 * IdentityCreate. After an accepted code the address is stored in Navexv2 before closeThenPresent
 * swaps this screen for the next. The callbacks hold the screen weakly, so an answer that arrives
 * after it is gone is dropped.
 */
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/OwnerExistenceReply.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

void EmailOTPController::loadView() { loadInterfaceFile(*this, "EmailOTPController"); }

void EmailOTPController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupCodeStep("text.method.biometric.email", "register.navex.v2.select.change.email");
  if (auto item = navItem.lock()) item->setTitle(localizedText("text.method.biometric"));
  if (auto field = inputTextField.lock()) {
    auto self = std::static_pointer_cast<EmailOTPController>(selfController());
    // Both events lead to the same handler, so typing in the address and leaving the field each
    // disable Continue.
    field->addTarget(self, &EmailOTPController::textDidChangedWithTextField,
                     UIControlEventEditingChanged | UIControlEventEditingDidEnd);
    field->setTextContentType("emailAddress");
    field->setKeyboardType(UIKeyboardType::emailAddress);
    field->setAutocorrectionType(UITextAutocorrectionType::no);
  }
  // For ADJUST, currentEmail must be set before the view loads, because currentInputValue is
  // filled from it here, ahead of keepCurrentValue.
  if (purpose == Purpose::ADJUST) {
    currentInputValue = currentEmail;
    keepCurrentValue();
  }
}

bool EmailOTPController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                         const std::string& replacement) {
  auto code = otpTextField.lock();
  // The limits hold for the code field alone; the address accepts each edit and is judged when its
  // editing ends.
  if (!code || &textField != code.get()) return true;
  auto* field = dynamic_cast<CustomTextField*>(&textField);
  return field && shouldChangeOTPText(textField, range, replacement, *field) && onlyDecimalDigits(replacement);
}

void EmailOTPController::textDidChangedWithTextField(UITextField&) { setContinueEnabled(false); }

void EmailOTPController::didEndEditing(UITextField& field) {
  auto code = otpTextField.lock();
  // Exactly six characters turn Continue on. Five or seven turn it off, so shortening a finished
  // code disables the button again.
  if (code && &field == code.get()) return setContinueEnabled(codeText().size() == 6);
  auto input = inputTextField.lock();
  if (input && &field == input.get()) validateEmail(inputText());
}

// A malformed address resets the code field and disables Send but leaves currentEmail and
// previousEmail alone, since they shift only in applyEnteredEmail.
void EmailOTPController::validateEmail(const std::string& text) {
  if (!isValidEmail(text)) {
    resetOTPField();
    setSendEnabled(false);
    return;
  }
  applyEnteredEmail(text);
}

void EmailOTPController::applyEnteredEmail(const std::string& text) {
  if (purpose != Purpose::AMEND) return;
  auto code = otpTextField.lock();
  if (text == currentEmail) {
    setSendEnabled(true);
    if (code) code->setEnabled(true);
  } else if (text == previousEmail) {
    // Back at the earlier address, the code field opens and Send keeps its state; the two
    // remembered addresses are not swapped.
    if (code) code->setEnabled(true);
  } else {
    // The order matters, or the old address would be lost. With A as current, typing B gives
    // previous A and current B; typing A again then takes the branch above.
    previousEmail = currentEmail;
    currentEmail = text;
    // During a countdown the new address is remembered, but Send and the code field stay as they
    // are, so Send does not come back early.
    if (isCountingDown()) return;
    resetOTPField();
    setSendEnabled(true);
  }
}

void EmailOTPController::tapSendOTP(UIButton&) {
  const std::string address = inputText();
  // Tests whether there is an answer, not whether it is true: false is a valid answer and means a
  // new identity.
  if (!Navexv2::shared()->isExistCard() || address.empty()) return;
  DispatchQueue::main().async([weak = weakSelf(this), address] {
    auto screen = weak.lock();
    if (!screen) return;
    showSpinner(*screen);
    screen->stopCountdown();
    // Read again because the answer may have changed between the tap and this queued block; if it
    // is now empty, the spinner just shown has to come down.
    auto known = Navexv2::shared()->isExistCard();
    if (!known) return hideSpinner(*screen);
    Completion<bool> sent(
        "EmailOTPController.sendEmailOTP",
        onMain(weakSelf(screen.get()), [](EmailOTPController& shown, bool success) { shown.handleOTPSent(success); }));
    if (*known)
      IdentityUpdate::shared()->sendEmailOTP(address, screen->purpose, std::move(sent));
    else
      IdentityCreate::shared()->sendEmailOTP(address, screen->purpose, std::move(sent));
  });
}

void EmailOTPController::tapContinue(UIButton&) { continueHandle(); }

void EmailOTPController::continueHandle() {
  auto queuedVerify = [weak = weakSelf(this)] {
    if (auto screen = weak.lock()) screen->verifyOTP();
  };
  // Only ADJUST gets past this switch. ENROLL does nothing here, and the other three need a code
  // checked.
  switch (purpose) {
    case Purpose::CREATE:
    case Purpose::AMEND:
    case Purpose::AUTHORIZE: return DispatchQueue::main().async(queuedVerify);
    case Purpose::ENROLL: return;
    case Purpose::ADJUST: break;
  }
  // With isChangeInfo set, ADJUST needs a code too. Otherwise the answer of isExistCard picks the
  // way: false opens the chip instructions at once, true first asks checkExist about the phone
  // number.
  if (isChangeInfo) return verifyOTP();
  auto known = Navexv2::shared()->isExistCard();
  if (!known) return;
  if (!*known) return closeThenPresent([] { return UIViewController::make<NFCStep1ViewController>(); });
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto screen = weak.lock()) showSpinner(*screen);
  });
  Navexv2::shared()->checkExist(
      selfController(), phoneToMsisdn(Navexv2::shared()->phone()), std::nullopt,
      Completion<std::optional<Data>>("EmailOTPController.checkExist",
                                      onMain(weakSelf(this), [](EmailOTPController& screen, std::optional<Data> body) {
                                        screen.handleUsernameCheck(std::move(body));
                                      })));
}

void EmailOTPController::handleUsernameCheck(std::optional<Data> body) {
  hideSpinner(*this);
  auto exist = readOwnerExistence(*this, body, "KORVANE_PELLIX/EmailOTPController continueHandle()");
  if (!exist) return;
  // The flag is copied because the maker runs after the dismissal, when this screen may be gone;
  // the session's values are read only at that point.
  closeThenPresent([exist = *exist] {
    auto form = UIViewController::make<ConfirmViewController>();
    auto session = IdentityUpdate::shared();
    form->result = session->nfcInfo();
    form->jwt = session->jwt();
    form->isExistUser = exist;
    return form;
  });
}

void EmailOTPController::verifyOTP() {
  // Read once and carried through the callbacks, so the address recorded later is the one entered
  // when the check began, even if the field is edited meanwhile.
  const std::string address = inputText();
  const std::string code = codeText();
  auto known = Navexv2::shared()->isExistCard();
  if (address.empty() || code.empty() || !known) return;
  showSpinner(*this);
  if (*known) {
    IdentityUpdate::shared()->verifiEmail(
        address, code,
        Completion<bool>("EmailOTPController.verifiEmail", [weak = weakSelf(this), address](bool success) {
          DispatchQueue::main().async([weak, success, address] {
            if (auto screen = weak.lock()) screen->handleEmailVerification(success, address);
          });
        }));
    return;
  }
  // For a new identity only the code is sent; the address travels in the callback, for
  // acceptVerifiedEmail.
  IdentityCreate::shared()->verifiEmail(
      code, Completion<bool>("EmailOTPController.verifiEmail", [weak = weakSelf(this), address](bool success) {
        DispatchQueue::main().async([weak, success, address] {
          if (auto screen = weak.lock()) screen->handleNewIdentityVerification(success, address);
        });
      }));
}

void EmailOTPController::handleEmailVerification(bool success, const std::string& address) {
  hideSpinner(*this);
  if (!success) return;
  DispatchQueue::main().async([weak = weakSelf(this), address] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->acceptVerifiedEmail(address);
    screen->closeThenPresent([] {
      auto form = UIViewController::make<ConfirmViewController>();
      auto session = IdentityUpdate::shared();
      form->result = session->nfcInfo();
      // Without a token in the session, the form keeps its own initial jwt.
      if (auto token = session->jwt()) form->jwt = token;
      return form;
    });
  });
}

void EmailOTPController::handleNewIdentityVerification(bool success, const std::string& address) {
  hideSpinner(*this);
  if (!success) return;
  DispatchQueue::main().async([weak = weakSelf(this), address] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->acceptVerifiedEmail(address);
    screen->closeThenPresent([] { return UIViewController::make<NFCStep1ViewController>(); });
  });
}

void EmailOTPController::acceptVerifiedEmail(const std::string& address) {
  // Both sessions get the count back, whichever of them checked the code.
  IdentityCreate::shared()->setRemainingCounter(5);
  IdentityUpdate::shared()->setRemainingCounter(5);
  auto navex = Navexv2::shared();
  navex->setCounter(60);
  navex->setEmail(address);
}

void EmailOTPController::closeThenPresent(std::function<std::shared_ptr<UIViewController>()> next) {
  // Taken before the dismissal, since a dismissed screen no longer has a presenter. If the
  // presenter is gone by the time the dismissal ends, next is never called.
  auto presenter = std::weak_ptr<UIViewController>(presentingViewController());
  dismiss(/*animated=*/false, [presenter, next = std::move(next)] {
    if (auto below = presenter.lock()) presentOverFullScreen(*below, next());
  });
}
