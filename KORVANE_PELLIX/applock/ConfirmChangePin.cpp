/*
 * Compares the repeated PIN with the one handed over by the first step, and either stores it or
 * empties the entry for another try. A complete entry leads through checkConfirmation to
 * saveNewPin or showNotMatch, both run through onMain with a weak reference to this screen.
 */
#include "KORVANE_PELLIX/applock/ConfirmChangePin.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/CreateChangePin.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"

void ConfirmChangePin::viewDidLoad() {
  PinKeypadScreen::viewDidLoad();
  showTexts("prompt.pin.change", "prompt.pin.new.confirm");
  if (auto form = lbl_form.lock()) form->setFont(appFont(AppFontKind::regular, 15));
}

void ConfirmChangePin::checkConfirmation() {
  if (!isEntryComplete()) return;
  const std::string confirmation = enteredPin();
  // Without a PIN from the first step nothing can match, so the entry counts as a mismatch. The
  // lambda carries its own copy, so the PIN stored is the one compared here.
  if (createPinCurrent && confirmation == *createPinCurrent)
    return onMain(weakSelf(this), [confirmation](ConfirmChangePin& self) { self.saveNewPin(confirmation); })();
  onMain(weakSelf(this), &ConfirmChangePin::showNotMatch)();
}

void ConfirmChangePin::saveNewPin(const std::string& pin) {
  // The outcome screen is made only once the write has succeeded.
  if (!AppPinStore::shared()->setPin(pin)) {
    clearEntry();
    showResult("result.pin.change.failure");
    return;
  }
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = "changePin";
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, result);
}

void ConfirmChangePin::showNotMatch() {
  clearEntry();
  showResult("result.pin.not.match");
}

void ConfirmChangePin::goBack() {
  // Looked up before the dismissal, which breaks the link to the presenter. Under another kind of
  // presenter the cast gives null and the screen just closes.
  auto create = std::dynamic_pointer_cast<CreateChangePin>(presentingViewController());
  dismissFromLeft(*this, [create] {
    if (!create) return;
    create->clearEntry();
    if (auto result = create->lbl_res.lock()) result->setText("");
  });
}
