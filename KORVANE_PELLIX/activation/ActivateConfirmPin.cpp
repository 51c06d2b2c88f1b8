#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"

#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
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
  // The recovery-code set-up (a first activation) and the entry of the existing recovery code (a
  // change of device) come with the recovery-code screens.
  log("ActivateConfirmPin: the recovery-code screens are not part of this version", LogLevel::error);
}

void ActivateConfirmPin::click_delete(UIButton&) { deleteLastDigit(); }

void ActivateConfirmPin::clicked_back(UIBarButtonItem&) {
  std::weak_ptr<ActivateCreatePin> creation = std::dynamic_pointer_cast<ActivateCreatePin>(presentingViewController());
  animateTransitionFromLeft(*this);
  dismiss(/*animated=*/false, [creation] {
    if (auto screen = creation.lock()) screen->clearPinBoxes();
  });
}
