#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"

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
      // Right or wrong, a refused entry goes the same way, or a lock would tell a guesser which
      // PIN is right; nothing is accepted at the lock's end without a new entry.
      clearEntry();
      onMain(weakSelf(this), &SecurityNoneAPI::pinFailed)();
      return;
  }
}

void SecurityNoneAPI::pinMatched() { onMain(weakSelf(this), &SecurityNoneAPI::runSignedOffOperation)(); }

void SecurityNoneAPI::pinFailed() { recordRefusal(); }

void SecurityNoneAPI::runSignedOffOperation() {
  if (operationRun_) return;
  operationRun_ = runSignOffOperation(*this, SignOffMethod::pin, typeSercurity, typeNotifi);
}
