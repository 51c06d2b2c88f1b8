/*
 * Takes the new PIN, compares it with the stored one and either asks again or passes it on to
 * ConfirmChangePin. This step writes nothing to the store, so leaving it keeps the current PIN.
 */
#include "KORVANE_PELLIX/applock/CreateChangePin.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/ConfirmChangePin.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"

void CreateChangePin::viewDidLoad() {
  PinKeypadScreen::viewDidLoad();
  showTexts("prompt.pin.change", "prompt.pin.new.create");
}

void CreateChangePin::checkNewPin() {
  if (!isEntryComplete()) return;
  const std::string newPin = enteredPin();
  const auto current = AppPinStore::shared()->currentPin();
  if (!current) return;
  // The comparison is with the PIN stored at this moment, read afresh for each complete entry.
  if (newPin == *current) return onMain(weakSelf(this), &CreateChangePin::showNotDifferent)();
  onMain(weakSelf(this), [newPin](CreateChangePin& self) { self.presentConfirmation(newPin); })();
}

void CreateChangePin::showNotDifferent() {
  clearEntry();
  showResult("result.pin.not.different");
}

void CreateChangePin::presentConfirmation(const std::string& newPin) {
  auto confirm = UIViewController::make<ConfirmChangePin>();
  confirm->createPinCurrent = newPin;
  animateTransitionFromRight(*this);
  // The confirmation already holds its own copy of the PIN, so emptying the circles here loses
  // nothing.
  presentOverFullScreen(*this, confirm, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->clearEntry();
  });
}

void CreateChangePin::goBack() {
  // Found before this step closes, while the link still exists. The sign-off is dismissed only
  // afterwards: in UIKit, dismissing a screen that still presents another closes the one on top
  // instead.
  auto signOff = std::dynamic_pointer_cast<SecurityNoneAPI>(presentingViewController());
  dismissFromLeft(*this, [signOff] {
    if (signOff) signOff->dismiss(/*animated=*/false);
  });
}
