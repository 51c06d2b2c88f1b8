#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/SignOffOperations.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/foundation/WeakSelf.h"

void SecurityNoneAPI::viewDidLoad() {
  hideSpinner(*this);
  PinKeypadScreen::viewDidLoad();
  if (typeSercurity == OperationKey::change_pin)
    showTexts("prompt.pin.change", "prompt.pin.change.enter.current");
  else
    showTexts("prompt.pin.enter", "");
}

void SecurityNoneAPI::back_clicked(UIBarButtonItem&) { goBack(); }

void SecurityNoneAPI::checkEnteredPin() {
  if (!isEntryComplete() || operationRun_) return;
  const std::string entered = enteredPin();
  switch (PinLockout::shared()->checkPin(entered)) {
    case PinCheckOutcome::noPinStored: return;
    case PinCheckOutcome::accepted: onMain(weakSelf(this), &SecurityNoneAPI::pinMatched)(); return;
    case PinCheckOutcome::refused:
      // The right PIN refused during a lock stays in the circles, to be checked when it ends.
      if (AppPinStore::shared()->currentPin() != entered) clearEntry();
      onMain(weakSelf(this), &SecurityNoneAPI::pinFailed)();
      return;
  }
}

void SecurityNoneAPI::pinMatched() { onMain(weakSelf(this), &SecurityNoneAPI::runSignedOffOperation)(); }

void SecurityNoneAPI::pinFailed() { recordRefusal(); }

void SecurityNoneAPI::lockEnded() {
  if (isEntryComplete()) onMain(weakSelf(this), &SecurityNoneAPI::checkEnteredPin)();
}

void SecurityNoneAPI::runSignedOffOperation() {
  if (operationRun_) return;
  operationRun_ = runSignOffOperation(*this, SignOffMethod::pin, typeSercurity, typeNotifi);
}
