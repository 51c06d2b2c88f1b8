/*
 * Sends a typed recovery code to the activation client and, once it is accepted, shows the result
 * screen. The tap starts a spinner and a one-second wait; control then passes through
 * `sendRecoveryRequest` and `finishRecovery` to `showChangeDeviceResult`, and stops wherever the
 * screen has gone in between. The token, the PIN and `ssoEnable` are read along that path, so the
 * presenter has to set them before the owner can send.
 */
#include "KORVANE_PELLIX/activation/CurrentRecovery.h"

#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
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

// Seconds between the tap, which shows the spinner, and the request.
constexpr double kSendDelay = 1.0;

}  // namespace

void CurrentRecovery::viewDidLoad() {
  RecoveryCodeEntry::viewDidLoad();
  setupView();
}

void CurrentRecovery::setupView() {
  applyTitle(/*keepWhenMissing=*/false);
  if (auto button = btn_sendRequest.lock()) button->label->setText(localizedText("button.title.continue"));
  if (auto label = lbl1.lock()) label->setText(localizedText("label.activate.recovery.guide.1"));
  if (auto field = txt_recoveryCode.lock())
    if (auto shown = view()) applyStandardHeight(*field, *shown);
  // Gives the field its first form the same way a later length choice does.
  applyRecoveryLength();
  // The action is a method of the base class, so the target is cast to that class to match it.
  if (auto field = txt_recoveryCode.lock())
    field->addTarget(std::static_pointer_cast<RecoveryCodeEntry>(shared_from_this()),
                     &RecoveryCodeEntry::enableButtonWithTextField, UIControlEventEditingChanged);
  if (auto button = btn_sendRequest.lock()) {
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({button->heightAnchor().constraintEqualToConstant(35)});
    button->setEnabled(false);
  }
  hideKeyBoard(*this);
  hideSpinner(*this);
  if (auto image = img_logo.lock()) image->setImage(logoTopImage());
  setupLengthChoice();
}

void CurrentRecovery::applyRecoveryLength() {
  applyFieldForm();
  // Text typed for one length does not fit the other, so it is dropped. Setting text from code
  // raises no editing-changed event in UIKit, which is why the button is disabled explicitly
  // afterwards.
  if (auto field = txt_recoveryCode.lock()) field->setText("");
  setActionButtonsEnabled(false);
}

void CurrentRecovery::setActionButtonsEnabled(bool enabled) {
  if (auto button = btn_sendRequest.lock()) button->setEnabled(enabled);
}

void CurrentRecovery::clicked_sendRequest(UIButton&) {
  auto field = txt_recoveryCode.lock();
  if (!field || field->text().empty()) return;
  showSpinner(*this);
  // The code is copied at the tap, so an edit during the wait does not change what is sent.
  // Leaving the screen in that second means no request is made if it has been freed.
  DispatchQueue::main().asyncAfter(kSendDelay, [weak = weakSelf(this), code = field->text()] {
    if (auto self = weak.lock()) self->sendRecoveryRequest(code);
  });
}

void CurrentRecovery::sendRecoveryRequest(const std::string& code) {
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  ActivateDevice::shared()->sendDeviceForRecovery(
      self, code, self, activationToken, createPin.value_or(""),
      Completion<bool>("CurrentRecovery.sendRecoveryRequest", [weak = weakSelf(this)](bool success) {
        // No hop to the main queue is needed yet: `finishRecovery` touches just the user defaults
        // before it queues the screen work itself.
        if (auto screen = weak.lock()) screen->finishRecovery(success);
      }));
}

void CurrentRecovery::finishRecovery(bool success) {
  // A refusal stores nothing and leaves the typed code in place.
  if (!success) return;
  UserDefaults::standard().set(ssoEnable, "ssoEnable");
  // Queued after the setting is stored, so the result screen opens with it in place.
  onMain(weakSelf(this), &CurrentRecovery::showChangeDeviceResult)();
}

void CurrentRecovery::showChangeDeviceResult() {
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = "ChangeDevice";
  animateTransitionFromRight(*this);
  // The spinner goes once the result covers this screen, so the form does not show without it in
  // between.
  presentOverFullScreen(*this, result, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) hideSpinner(*self);
  });
}

void CurrentRecovery::clicked_back(UIBarButtonItem&) { goBack(); }

void CurrentRecovery::goBack() {
  // Looked up before the dismissal, while the presenter is still known. A presenter of another
  // class gives null, and the clearing is skipped.
  std::weak_ptr<ActivateConfirmPin> confirmation =
      std::dynamic_pointer_cast<ActivateConfirmPin>(presentingViewController());
  // Full PIN boxes take no further digit, so they are emptied for the owner to enter the PIN
  // again.
  dismissFromLeft(*this, [confirmation] {
    if (auto screen = confirmation.lock()) screen->clearPinBoxes();
  });
}
