/*
 * Offers a generated recovery code and completes the activation with whatever the field holds when
 * a button is tapped, so an edited code replaces the generated one. Both buttons lead to
 * `completeActivation` and differ just in the flag that asks for the code to be sent. On success
 * this screen stores `ssoEnable` and does nothing more itself. The token, the PIN and `ssoEnable`
 * must be set by then.
 */
#include "KORVANE_PELLIX/activation/NewRecoveryCode.h"

#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr CGFloat kButtonHeight = 35;

// The mask's own constraints are switched off before the height is added, since the two would
// conflict.
void fixHeight(UIView& view, CGFloat height) {
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({view.heightAnchor().constraintEqualToConstant(height)});
}

}  // namespace

void NewRecoveryCode::viewDidLoad() {
  RecoveryCodeEntry::viewDidLoad();
  setupView();
}

void NewRecoveryCode::setupView() {
  applyTitle(/*keepWhenMissing=*/true);
  hideKeyBoard(*this);
  if (auto label = lbl1.lock()) {
    label->setText(localizedText("label.activate.recovery.guide.1"));
    label->setTextColor(enableTextColor());
  }
  if (auto label = three_label.lock()) {
    label->setText(localizedText("label.activate.recovery.guide.2"));
    // Centred as the guide above it: a short paragraph justified spreads its words.
    label->setTextAlignment(NSTextAlignment::center);
    label->setTextColor(enableTextColor());
  }
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    fixHeight(*button, kButtonHeight);
  }
  if (auto button = send_continue.lock()) {
    button->label->setText(localizedText("button.title.send.and.continue"));
    fixHeight(*button, kButtonHeight);
  }
  if (auto image = logo.lock()) image->setImage(logoTopImage());
  // Fills the field and sets both buttons' state, so the screen can be continued without any
  // typing.
  generateRecoveryCode();
  if (auto field = txt_recoveryCode.lock())
    field->addTarget(std::static_pointer_cast<RecoveryCodeEntry>(shared_from_this()),
                     &RecoveryCodeEntry::enableButtonWithTextField, UIControlEventEditingChanged);
  hideSpinner(*this);
  setupLengthChoice();
}

void NewRecoveryCode::generateRecoveryCode() {
  // `rcMaxLeng` is the length with grouping: 14 stands for 12 digits, and any other value gives 6.
  const int digits = rcMaxLeng == 14 ? 12 : 6;
  const std::string code = groupedRecoveryCode(randomDigitString(digits));
  if (auto field = txt_recoveryCode.lock()) field->setText(code);
  applyFieldForm();
  // The grouped text must have exactly the full length: 12 digits reach 14 when grouping adds two
  // characters. If the two disagreed, both buttons would stay disabled.
  setActionButtonsEnabled(static_cast<int>(code.size()) == rcMaxLeng);
}

// The buttons change together because both send the same field's text, so neither may accept a
// code the other refuses.
void NewRecoveryCode::setActionButtonsEnabled(bool enabled) {
  if (auto button = btn_continue.lock()) button->setEnabled(enabled);
  if (auto button = send_continue.lock()) button->setEnabled(enabled);
}

void NewRecoveryCode::clicked_continue(UIButton&) {
  // The work waits for a later turn of the main queue, after the tap handler has returned.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->completeActivation(/*sendRecoveryCode=*/false);
  });
}

void NewRecoveryCode::clicked_sendAndContinue(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->completeActivation(/*sendRecoveryCode=*/true);
  });
}

void NewRecoveryCode::completeActivation(bool sendRecoveryCode) {
  auto field = txt_recoveryCode.lock();
  // The field is read at this point and not at the tap; a missing or empty one ends the step
  // before the client is called.
  if (!field || field->text().empty()) return;
  ActivateDevice::shared()->sendDeviceWithRecoveryCode(
      std::static_pointer_cast<UIViewController>(shared_from_this()), sendRecoveryCode, activationToken, field->text(),
      pincode.value_or(""),
      Completion<bool>("NewRecoveryCode.completeActivation", [weak = weakSelf(this)](bool success) {
        // Called directly in the client's callback with no hop to the main queue, as it touches no
        // view.
        if (auto self = weak.lock()) self->storeActivationSettings(success);
      }));
}

void NewRecoveryCode::storeActivationSettings(bool success) {
  // A failed attempt leaves the earlier setting as it was.
  if (success) UserDefaults::standard().set(ssoEnable, "ssoEnable");
}

void NewRecoveryCode::clicked_back(UIBarButtonItem&) { goBack(); }

void NewRecoveryCode::goBack() {
  // Taken before the dismissal clears the presenter; null when another kind of screen presented
  // this one.
  std::weak_ptr<ActivateConfirmPin> confirmation =
      std::dynamic_pointer_cast<ActivateConfirmPin>(presentingViewController());
  // The two screens are checked separately, so the PIN boxes below are emptied even if this screen
  // has already been freed. Left full, they would ignore new digits.
  dismissFromLeft(*this, [weak = weakSelf(this), confirmation] {
    if (auto self = weak.lock()) hideSpinner(*self);
    if (auto screen = confirmation.lock()) screen->clearPinBoxes();
  });
}
