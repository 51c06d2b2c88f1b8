/*
 * Drives a screen that has a one-time code sent to a typed contact and then takes the six digits.
 * setupCodeStep puts the controls in their starting state; once a send is answered, handleOTPSent
 * starts the countdown, which locks the contact field and the send button. Each tick passes
 * through the main queue to updateTime, until stopCountdown ends the timer and updateInputState
 * decides which controls open again. The controls are weak references, so each method locks them
 * first and passes over those that are gone.
 */
#include "KORVANE_PELLIX/registration/entry/ContactCodeStep.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/VEXAUIConfig.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIStackView.h"

#include <algorithm>

namespace {

NSAttributedString placeholder(const std::string& key) {
  return VEXAUIConfig::shared().attributedText(localizedText(key), /*isBold=*/false, enableTextColor(), 14);
}

}  // namespace

// Characters are compared with '0' to '9' directly, so the locale plays no part: "012345" passes,
// while "+12" and "1 2" fail. A caller that needs a full code has to check the length itself.
bool onlyDecimalDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ContactCodeStep::ContactCodeStep(UIFactoryKey key)
    : UIViewController(key), timeInterval(Navexv2::shared()->counter()) {}

void ContactCodeStep::setupCodeStep(const std::string& placeholderKey, const std::string& changeKey) {
  placeholderKey_ = placeholderKey;
  if (auto bar = navBar.lock()) styleRegistrationBar(*bar, Navexv2::shared()->navigationTitle());
  auto self = std::static_pointer_cast<ContactCodeStep>(selfController());
  if (auto field = inputTextField.lock()) field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
  if (auto code = otpTextField.lock()) {
    code->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
    code->isOTP = true;
    code->isEmptyFormat = true;
    // The same six is given to the field and to setMaxLength; change both together, or the field
    // and the typing limit disagree.
    code->leng = 6;
    setMaxLength(*code, 6);
    code->setKeyboardType(UIKeyboardType::decimalPad);
    code->setTextContentType(UITextContentTypeOneTimeCode);
    code->setReturnKeyType(UIReturnKeyType::done);
  }
  applyPlaceholders();
  if (auto button = buttonContinue.lock()) button->label->setText(localizedText("button.title.continue"));
  if (auto send = buttonSendOTP.lock()) {
    send->label->setText(localizedText("register.navex.button.send"));
    send->isSendOTP = true;
  }
  if (auto question = lbl_selectOption.lock()) {
    question->setText(localizedText("register.navex.v2.select.title"));
    question->setTextAlignment(NSTextAlignment::justified);
  }
  if (auto stack = stackOptionsChange.lock()) {
    stack->layer()->setBorderWidth(1);
    stack->layer()->setBorderColor(enableTextColor().cgColor());
    stack->layer()->setCornerRadius(5);
    stack->layer()->setMasksToBounds(true);
  }
  if (auto keep = btn_noChange.lock()) {
    // Only the tick is set here. keepCurrentValue isn't run, so isChangeInfo, the field's text and
    // the buttons are not yet those of the keep choice.
    keep->setChecked(true);
    keep->label->setText(localizedText("register.navex.v2.select.nochange"));
  }
  if (auto change = btn_change.lock()) {
    change->setChecked(false);
    change->label->setText(localizedText(changeKey));
  }
  if (auto options = selectOptionsView.lock()) options->setHidden(purpose != Purpose::ADJUST);
  // Before any rule runs: a contact to type and a code to ask for; nothing to verify yet.
  if (auto field = inputTextField.lock()) field->setEnabled(true);
  if (auto code = otpTextField.lock()) code->setEnabled(false);
  setSendEnabled(true);
  setContinueEnabled(false);
  hideKeyBoard(*this);
}

void ContactCodeStep::applyPlaceholders() {
  if (auto field = inputTextField.lock()) field->setAttributedPlaceholder(placeholder(placeholderKey_));
  if (auto code = otpTextField.lock()) code->setAttributedPlaceholder(placeholder("placeholder.otp.code"));
}

std::string ContactCodeStep::inputText() const {
  auto field = inputTextField.lock();
  return field ? field->text() : std::string();
}

std::string ContactCodeStep::codeText() const {
  auto code = otpTextField.lock();
  return code ? code->text() : std::string();
}

void ContactCodeStep::setSendEnabled(bool enabled) {
  if (auto send = buttonSendOTP.lock()) send->setEnabled(enabled);
}

void ContactCodeStep::setContinueEnabled(bool enabled) {
  if (auto button = buttonContinue.lock()) button->setEnabled(enabled);
}

// An unchanged contact needs no new code, so continue opens at once, and whatever was typed as a
// code is dropped. The contact shown is currentInputValue, which has to be set before this runs.
void ContactCodeStep::keepCurrentValue() {
  isChangeInfo = false;
  if (auto field = inputTextField.lock()) {
    field->setText(currentInputValue);
    field->setEnabled(false);
  }
  if (auto code = otpTextField.lock()) {
    code->setText(std::string());
    code->setEnabled(false);
  }
  setSendEnabled(false);
  setContinueEnabled(true);
}

// Emptying the field makes the user type the new contact in full. The code field isn't touched:
// startCountdown opens it after a send.
void ContactCodeStep::changeValue() {
  isChangeInfo = true;
  setSendEnabled(true);
  setContinueEnabled(false);
  if (auto field = inputTextField.lock()) {
    field->setEnabled(true);
    field->setText(std::string());
  }
}

void ContactCodeStep::selectedAuth(UIButton& sender) {
  auto keep = btn_noChange.lock();
  auto change = btn_change.lock();
  // Moving the tick takes both rows, so a tap does nothing when either is gone. A tap on the row
  // already ticked still runs its method: a second tap on change empties the contact field again.
  if (!keep || !change) return;
  if (&sender == keep.get()) {
    keep->setChecked(true);
    change->setChecked(false);
    keepCurrentValue();
  } else if (&sender == change.get()) {
    change->setChecked(true);
    keep->setChecked(false);
    changeValue();
  }
}

void ContactCodeStep::resetOTPField() {
  if (auto code = otpTextField.lock()) {
    code->setText(std::string());
    code->setEnabled(false);
  }
  setContinueEnabled(false);
}

void ContactCodeStep::handleOTPSent(bool success) {
  hideSpinner(*this);
  if (!success) return;
  // Both sessions get the five tries because this method doesn't ask which of them the code will
  // be checked with. A failed send returns above, leaving the tries and the controls as they were.
  IdentityCreate::shared()->setRemainingCounter(5);
  IdentityUpdate::shared()->setRemainingCounter(5);
  startCountdown();
}

void ContactCodeStep::startCountdown() {
  if (auto code = otpTextField.lock()) {
    code->setEnabled(true);
    code->setText(std::string());
  }
  setSendEnabled(false);
  if (auto field = inputTextField.lock()) field->setEnabled(false);
  setContinueEnabled(false);
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    if (auto send = screen->buttonSendOTP.lock()) send->imgResend->setHidden(true);
    showOTPSent(*screen);
  });
  // The ring shows timeInterval as it stands, so it is drawn before the first tick takes one off:
  // with 60 it shows 60, then 59 a second later.
  showCountdownRing();
  myTimer.schedule(1.0, /*repeats=*/true, weakSelf(this), [](ContactCodeStep& screen) {
    // The screen is taken weakly a second time because it may be closed between the timer's tick
    // and its turn on the main queue.
    DispatchQueue::main().async([weak = weakSelf(&screen)] {
      if (auto shown = weak.lock()) shown->updateTime();
    });
  });
}

void ContactCodeStep::showCountdownRing() {
  auto send = buttonSendOTP.lock();
  if (!send) return;
  send->progressBar->createCircularPath();
  send->progressBar->progressAnimation(std::nullopt, timeInterval);
  send->progressBar->setHidden(false);
  send->numberDelay->setText(std::to_string(timeInterval));
  send->numberDelay->setHidden(false);
  send->imgResend->setHidden(true);
  send->isSendOTP = false;
}

void ContactCodeStep::hideCountdownRing() {
  auto send = buttonSendOTP.lock();
  if (!send) return;
  send->clearRing();
  send->progressBar->setHidden(true);
  send->numberDelay->setHidden(true);
  send->imgResend->setHidden(false);
}

void ContactCodeStep::updateTime() {
  // Zero is tested before the subtraction, so the last number stays visible for a second. With 2
  // left, two ticks show 1 and 0, and the third finds 0 and stops.
  if (timeInterval <= 0) return stopCountdown();
  --timeInterval;
  if (auto send = buttonSendOTP.lock()) {
    send->progressBar->progressAnimation(enableTextColor(), 1.0);
    send->numberDelay->setText(std::to_string(timeInterval));
  }
}

void ContactCodeStep::stopCountdown() {
  myTimer.invalidate();
  // startCountdown doesn't set a length itself but runs for whatever is here, so the value has to
  // be restored before the next send.
  timeInterval = 60;
  if (auto send = buttonSendOTP.lock()) {
    send->setEnabled(true);
    send->label->setText(localizedText("register.navex.button.send"));
  }
  // Runs after the send button was enabled above; updateInputState can open controls or lock the
  // contact field, but it doesn't lock send again.
  updateInputState();
  hideCountdownRing();
}

// The optional is tested before its value: empty locks the field, true with AUTHORIZE or ENROLL
// returns with the field as startCountdown left it, and the remaining cases open both field and
// send.
void ContactCodeStep::updateInputState() {
  auto known = Navexv2::shared()->isExistCard();
  auto field = inputTextField.lock();
  if (!known) {
    if (field) field->setEnabled(false);
    return;
  }
  if (*known && (purpose == Purpose::AUTHORIZE || purpose == Purpose::ENROLL)) return;
  if (field) field->setEnabled(true);
  setSendEnabled(true);
}

// Without this the timer would go on ticking for a screen that is no longer shown. It also runs
// when no countdown is active, and then still resets the interval and the send button.
void ContactCodeStep::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  stopCountdown();
}

void ContactCodeStep::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void ContactCodeStep::textFieldDidEndEditing(UITextField& textField) {
  applyPlaceholders();
  didEndEditing(textField);
}

bool ContactCodeStep::textFieldShouldReturn(UITextField&) {
  view()->endEditing(true);
  return true;
}

void ContactCodeStep::tapBack(UIBarButtonItem&) { confirmLeavingChipRoad(*this); }
