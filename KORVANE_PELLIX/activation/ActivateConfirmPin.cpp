/*
 * Takes a PIN entered twice on to the next activation step. A full pad leads to `verifyPin`, which
 * queues either `showMismatch` or `continueWithPin` on the main queue; the latter hands the PIN to
 * the activation client or opens one of two recovery screens. Values travel as member copies from
 * screen to screen, so whatever the next screen needs must be set before it is presented.
 */
#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"

#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/activation/CurrentRecovery.h"
#include "KORVANE_PELLIX/activation/NewRecoveryCode.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<UIView> ActivateConfirmPin::keypadArea() const { return viewArea.lock(); }

void ActivateConfirmPin::viewDidAppear(bool animated) {
  log("Security did begin", LogLevel::info);
  ActivationPinPad::viewDidAppear(animated);
}

// The digits are read once and captured, so the step that runs later on the main queue works with
// exactly the PIN that was compared.
void ActivateConfirmPin::verifyPin() {
  std::string pin = enteredPin();
  auto weak = weakSelf(this);
  if (pin == createPin)
    return DispatchQueue::main().async([weak, pin] {
      if (auto self = weak.lock()) self->continueWithPin(pin);
    });
  DispatchQueue::main().async([weak] {
    if (auto self = weak.lock()) self->showMismatch();
  });
}

void ActivateConfirmPin::showMismatch() {
  clearPinBoxes();
  if (auto result = lbl_res.lock()) result->setText(localizedText("result.pin.not.match"));
}

void ActivateConfirmPin::continueWithPin(const std::string& pin) {
  if (!isRecovery) {
    ActivateDevice::shared()->sendDeviceWithPin(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                                activationToken, ssoEnable, pin);
    return;
  }
  auto weak = weakSelf(this);
  DispatchQueue::main().async([weak, changeDevice = changeDevice] {
    auto self = weak.lock();
    if (!self) return;
    if (changeDevice)
      self->presentCurrentRecovery();
    else
      self->presentNewRecoveryCode();
  });
}

void ActivateConfirmPin::presentNewRecoveryCode() {
  auto next = UIViewController::make<NewRecoveryCode>();
  // Needs the boxes still filled: the matching path leads here without emptying them, and only a
  // mismatch clears them.
  next->pincode = enteredPin();
  next->activationToken = activationToken;
  next->ssoEnable = ssoEnable;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, next);
}

void ActivateConfirmPin::presentCurrentRecovery() {
  auto next = UIViewController::make<CurrentRecovery>();
  next->ssoEnable = ssoEnable;
  next->isRecovery = true;
  next->changeDevice = changeDevice;
  next->activationToken = activationToken;
  next->authData = authData;
  // Equals the confirmed entry, since `verifyPin` goes on only when both are the same.
  next->createPin = createPin;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, next);
}

void ActivateConfirmPin::click_delete(UIButton&) { deleteLastDigit(); }

void ActivateConfirmPin::clicked_back(UIBarButtonItem&) {
  // Looked up before the dismissal, while this screen still has a presenter. Another type of
  // presenter gives null, and the clearing is skipped.
  std::weak_ptr<ActivateCreatePin> creation = std::dynamic_pointer_cast<ActivateCreatePin>(presentingViewController());
  dismissFromLeft(*this, [creation] {
    if (auto screen = creation.lock()) screen->clearPinBoxes();
  });
}
