/*
 * Asks for a new phone number and hands it to PhoneStep2. Each edit re-evaluates the continue
 * button; clicked_changePhoneStep1 builds the second step, copies the number and the credential's
 * identifier into it and presents it. The placeholder is cleared while the field is edited and put
 * back when the field is left blank.
 */
#include "KORVANE_PELLIX/account/PhoneStep1.h"

#include "KORVANE_PELLIX/account/ContactChangeSteps.h"
#include "KORVANE_PELLIX/account/PhoneStep2.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/String.h"

void PhoneStep1::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void PhoneStep1::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto field = txt_newPhone.lock();
  setUpNewContactStep(*this, nav_item.lock().get(), "prompt.change.phone", field.get(), "placeholder.phone.new",
                      btn_continue.lock().get());
  if (field) {
    auto self = std::static_pointer_cast<PhoneStep1>(shared_from_this());
    field->addTarget(self, &PhoneStep1::enableButtonWithTextField, UIControlEventEditingChanged);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
  }
}

void PhoneStep1::applyPlaceholder() {
  if (auto field = txt_newPhone.lock()) applyNewContactPlaceholder(*field, "placeholder.phone.new");
}

// The threshold is inclusive: five characters leave continue disabled and six enable it. Only the
// length is checked, so letters and spaces count too.
void PhoneStep1::enableButtonWithTextField(UITextField& textField) {
  enableContinue(btn_continue.lock().get(), countCharacters(textField.text()) >= 6);
}

bool PhoneStep1::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void PhoneStep1::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

void PhoneStep1::textFieldDidEndEditing(UITextField& textField) {
  if (trimmedOfSpacesAndTabs(textField.text()).empty()) applyPlaceholder();
}

void PhoneStep1::clicked_changePhoneStep1(UIButton&) { showPhoneStep2(); }

void PhoneStep1::showPhoneStep2() {
  auto step2 = UIViewController::make<PhoneStep2>();
  auto field = txt_newPhone.lock();
  // Without the field there is no number to pass on, so nothing is presented.
  if (!field) return;
  step2->phoneNum = field->text();
  step2->credentialID = credentialID;
  animateTransitionFromRight(*this);
  // The completion holds step 2 weakly, so a screen already gone is skipped when the presentation
  // ends.
  std::weak_ptr<PhoneStep2> weak = step2;
  presentOverFullScreen(*this, step2, [weak] {
    if (auto shown = weak.lock()) shown->resumeCountdown(identifyTimer::changePhone);
  });
}

void PhoneStep1::clicked_back(UIBarButtonItem&) { dismissFromLeft(*this); }
