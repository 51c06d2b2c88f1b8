/*
 * Passes the first PIN entry and the activation's values on to the confirmation screen, and on
 * back unwinds the chain of presented screens. The confirmation gets copies, so later changes here
 * do not reach it.
 */
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"

#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"

std::shared_ptr<UIView> ActivateCreatePin::keypadArea() const { return viewMain.lock(); }

void ActivateCreatePin::presentConfirmation() {
  auto confirm = UIViewController::make<ActivateConfirmPin>();
  confirm->ssoEnable = ssoEnable;
  confirm->createPin = enteredPin();
  confirm->isRecovery = isRecovery;
  confirm->activationToken = activationToken;
  // The challenge goes along only for a change of device, where the confirmation passes it to the
  // recovery-code screen.
  if (changeDevice) confirm->authData = authData;
  confirm->changeDevice = changeDevice;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, confirm);
}

void ActivateCreatePin::click_del(UIButton&) { deleteLastDigit(); }

void ActivateCreatePin::clicked_back(UIBarButtonItem&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    animateTransitionFromLeft(*self);
    // The code screen presented this one, and the password-login screen the code screen.
    auto codeScreen = self->presentingViewController();
    auto passwordLogin = codeScreen ? codeScreen->presentingViewController() : nullptr;
    if (!passwordLogin) return;
    // The dismissals run one after another, each started by the completion of the one before. Self
    // is locked anew in each, and a screen already released or without a presenter ends the chain
    // early.
    passwordLogin->dismiss(/*animated=*/false, [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto presenter = self->presentingViewController();
      if (!presenter) return;
      presenter->dismiss(/*animated=*/false, [weak] {
        if (auto self = weak.lock()) self->dismiss(/*animated=*/false);
      });
    });
  });
}
