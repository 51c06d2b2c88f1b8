/*
 * Takes the new e-mail address and hands it to the second step. Each edit revalidates the text and
 * sets the button; a tap then compares the entry with newEmail and, if it differs, queues
 * showEmailStep2 on the main queue. The second step gets its address and credentialID before it is
 * presented, and sends its request only once it is on screen.
 */
#include "KORVANE_PELLIX/account/EmailStep1.h"

#include "KORVANE_PELLIX/account/ContactChangeSteps.h"
#include "KORVANE_PELLIX/account/EmailStep2.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"

void EmailStep1::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void EmailStep1::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto field = txt_new_email.lock();
  setUpNewContactStep(*this, navItem.lock().get(), "prompt.change.email", field.get(), "placeholder.email.new",
                      btn_continue_inden.lock().get());
  if (field) {
    auto self = std::static_pointer_cast<EmailStep1>(shared_from_this());
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &EmailStep1::enableButtonWithTextField, UIControlEventEditingChanged);
  }
}

void EmailStep1::applyPlaceholder() {
  if (auto field = txt_new_email.lock()) applyNewContactPlaceholder(*field, "placeholder.email.new");
}

void EmailStep1::enableButtonWithTextField(UITextField& textField) {
  enableContinue(btn_continue_inden.lock().get(), isValidEmail(textField));
}

bool EmailStep1::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void EmailStep1::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

// Editing removed the placeholder, so it is put back when only spaces or tabs were left in the
// field.
void EmailStep1::textFieldDidEndEditing(UITextField& textField) {
  if (trimmedOfSpacesAndTabs(textField.text()).empty()) applyPlaceholder();
}

void EmailStep1::clicked_sendNewEmail(UIButton&) {
  auto field = txt_new_email.lock();
  if (!field) return;
  // Spaces and tabs at the ends do not make an address new: " a@b " equals a newEmail of "a@b" and
  // shows the error toast. The comparison is case-sensitive.
  if (trimmedOfSpacesAndTabs(field->text()) == newEmail)
    return makeToast(*view(), localizedText("error_same_email"), HRToastConfig{});
  onMain(weakSelf(this), &EmailStep1::showEmailStep2)();
}

void EmailStep1::showEmailStep2() {
  auto step2 = UIViewController::make<EmailStep2>();
  // Without a credentialID nothing is presented, and the unused step2 is released on return.
  if (!credentialID) return;
  auto field = txt_new_email.lock();
  step2->newEmail = field ? field->text() : std::string();
  step2->credentialID = credentialID;
  animateTransitionFromRight(*this);
  std::weak_ptr<EmailStep2> weak = step2;
  // The request waits for the end of the presentation. The weak reference keeps this completion
  // from holding the second step alive if it closes early.
  presentOverFullScreen(*this, step2, [weak] {
    if (auto shown = weak.lock()) shown->sendChangeEmailRequest();
  });
}

void EmailStep1::clicked_back(UIBarButtonItem&) { dismissFromLeft(*this); }
