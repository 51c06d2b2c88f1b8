/*
 * Turns a send-code reply into a formatted code field and a running resend countdown, then hands
 * the typed code to the activation client. An edit passes two steps: the delegate accepts or
 * refuses it, then the editing-changed action formats the text. `applyOtpInfo` stores the format
 * and `restoreOtpFormat` reads it back under the same timer identifier, so the two belong
 * together. An accepted resend empties the field and then takes the same path as any other
 * send-code reply. Queued work and replies hold the screen weakly and are dropped once it has
 * gone.
 */
#include "KORVANE_PELLIX/activation/ActivationViewController.h"

#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/activation/ActivationTexts.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

constexpr CGFloat kButtonHeight = 35;

// The constraints UIKit derives from the autoresizing mask are turned off first, as they would
// conflict with the height added here. Each call adds another constraint, so call it once for a
// view.
void fixHeight(UIView& view, CGFloat height) {
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({view.heightAnchor().constraintEqualToConstant(height)});
}

// True for an empty text, which lets a deletion through, since its replacement is empty. Bytes are
// compared with the ASCII digits, so "12 3" and the digits of other scripts fail.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void ActivationViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ActivationViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  hideKeyBoard(*this);
  if (auto item = nav_item.lock()) item->setTitle(activationTitle(std::string("nav.activate.account")));
  if (auto send = btn_send.lock()) {
    send->label->setText(localizedText("button.title.continue"));
    // Disabled by hand because no edit has happened yet. From then on `formatOTPText` gets the
    // button with each change and `textFieldDidEndEditing` sets it from the length.
    send->setEnabled(false);
    fixHeight(*send, kButtonHeight);
  }
  if (auto row = btn_recovery.lock()) {
    row->label->setText(localizedText("button.title.activate.enable.recovery.code"));
    if (row->separator) row->separator->setHidden(true);
    row->isHighlightWhenTouch = false;
  }
  if (auto resend = btn_resend.lock()) {
    fixHeight(*resend, kButtonHeight);
    resend->setEnabled(false);
    resend->label->setText(localizedText("button.title.resend"));
  }
  if (auto field = txt_activationCode.lock()) {
    // Lets iOS offer a code received by message above the keyboard.
    field->setTextContentType(UITextContentTypeOneTimeCode);
    applyPlaceholder();
    if (auto shown = view()) applyStandardHeight(*field, *shown);
    field->setKeyboardType(UIKeyboardType::decimalPad);
    field->isOTP = true;
    // The screen is the field's delegate, asked before a change, and its editing-changed target,
    // called after one. `shared_from_this` needs a shared owner, so this cannot move into a
    // constructor.
    auto self = std::static_pointer_cast<ActivationViewController>(shared_from_this());
    field->setDelegate(self);
    field->addTarget(self, &ActivationViewController::didChangeTextWithTextField, UIControlEventEditingChanged);
  }
  if (auto logo = img_logo.lock()) logo->setImage(logoTopImage());
}

void ActivationViewController::applyPlaceholder() {
  if (auto field = txt_activationCode.lock())
    field->setAttributedPlaceholder(activationPlaceholder("placeholder.activation.code"));
}

void ActivationViewController::setRecoveryRowHidden(bool hidden) {
  if (auto row = btn_recovery.lock()) row->setHidden(hidden);
}

// MARK: Editing the code

bool ActivationViewController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                               const std::string& replacement) {
  auto code = txt_activationCode.lock();
  // Without the code field there is no format to check the edit against, so it is refused, as is
  // one from a field of another type.
  if (!code || !dynamic_cast<CustomTextField*>(&textField)) return false;
  // A paste holding anything but digits is refused whole.
  return shouldChangeOTPText(textField, range, replacement, *code) && onlyDigits(replacement);
}

void ActivationViewController::didChangeTextWithTextField(UITextField& textField) {
  auto code = txt_activationCode.lock();
  const std::string separator = code ? code->separator : std::string();
  formatOTPText(textField, separator, /*isDeleting=*/false, btn_send.lock().get(), deviceUUID);
  // The start of editing cleared the placeholder, so without this a code deleted to nothing would
  // leave the field blank until editing ends.
  applyPlaceholder();
}

// The placeholder goes as soon as the field has focus, before the first digit. The next change, or
// an end of editing with a blank field, puts it back.
void ActivationViewController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void ActivationViewController::textFieldDidEndEditing(UITextField& textField) {
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder();
  auto code = txt_activationCode.lock();
  auto send = btn_send.lock();
  if (!send) return;
  // Counts the text as shown, separators included, so `leng` has to count them too: with 7,
  // "123-456" enables send and "123456" does not.
  const int64_t length = static_cast<int64_t>(countCharacters(textField.text()));
  send->setEnabled(code && !textField.text().empty() && length == code->leng);
}

bool ActivationViewController::textFieldShouldReturn(UITextField&) {
  // Ending without force lets the field's delegate still object; the false below suppresses the
  // return key's default action.
  if (auto shown = view()) shown->endEditing(/*force=*/false);
  return false;
}

// MARK: The code's format and countdown

void ActivationViewController::applyOtpInfoOnMain(JSON reply) {
  // The task owns the reply, so it does not depend on the caller's object still existing when it
  // runs. `onMain` gives back a callable, and the trailing parentheses start it.
  onMain(weakSelf(this), [reply = std::move(reply)](ActivationViewController& self) { self.applyOtpInfo(reply); })();
}

void ActivationViewController::applyOtpInfo(const JSON& reply) {
  auto handler = OTPHandler::shared();
  OTPInfo info(handler->otpFormat(reply));
  auto delay = integerField(reply, "nextOtpDelay");
  // A missing delay and a delay of 0 both become 60 seconds, while 90 stays 90. The value goes
  // into the stored format and into the number `showResendDelay` shows.
  duration = delay && *delay != 0 ? *delay : 60;
  if (auto field = txt_activationCode.lock()) field->applyFormat(info);
  storeOtpInfo(JSON{{"duration", *duration},
                    {"separator", handler->separator(reply)},
                    {"lengLeft", info.leftLeng},
                    {"lengRight", info.rightLeng},
                    {"leng", info.leng},
                    {"isEmptyFormat", info.isEmptyFormat}},
               identifyTimer::activationDevice);
  handler->startCountdown(reply, identifyTimer::activationDevice, btn_resend.lock(), std::nullopt, /*isExpiry=*/false,
                          username);
}

void ActivationViewController::restoreOtpFormat() {
  OTPInfo info(loadOtpInfo(identifyTimer::activationDevice));
  if (auto field = txt_activationCode.lock()) field->applyFormat(info);
  auto handler = OTPHandler::shared();
  // The time left is looked up by `username` as well as by the identifier, so the presenter has to
  // set the name before calling this, and it must be the one the countdown was started with.
  const int64_t left = handler->getDurationFromStore(identifyTimer::activationDevice, /*isExpiry=*/false, username);
  handler->startCountdownWithDuration(left, identifyTimer::activationDevice, btn_resend.lock(), std::nullopt,
                                      /*isExpiry=*/false, username);
  if (auto resend = btn_resend.lock()) resend->setEnabled(false);
}

// MARK: Resend

void ActivationViewController::clicked_resend(UIButton&) {
  ActivateDevice::shared()->retrieveActivationCode(
      std::static_pointer_cast<UIViewController>(shared_from_this()), accessToken,
      Completion<JSON>("ActivationViewController.resend", [weak = weakSelf(this)](JSON reply) {
        // On the session's queue: the screen is reached on the main queue only.
        if (jsonErrorCode(reply) != 0 || !boolField(reply, "changeDevice")) return;
        onMain(weak, [reply](ActivationViewController& self) { self.handleResendReply(reply); })();
      }));
}

void ActivationViewController::handleResendReply(const JSON& reply) {
  auto moves = boolField(reply, "changeDevice");
  // A missing "error" also ends here, because an empty optional is unequal to 0. For
  // "changeDevice" just its presence is tested: false is a valid answer and is passed on.
  if (integerField(reply, "error") != 0 || !moves) return;
  resetForNewCode(*moves, reply);
}

void ActivationViewController::resetForNewCode(bool moves, const JSON& reply) {
  // The new reply decides again whether this is a change of device, which `sendActivationCode`
  // reads later.
  changeDevice = moves;
  if (auto field = txt_activationCode.lock()) {
    field->setText(std::string());
    field->setEnabled(true);
  }
  if (auto resend = btn_resend.lock()) resend->isSendOTP = false;
  // `duration` still holds the earlier reply's delay here; the new one comes with the
  // `applyOtpInfo` queued at the end.
  showResendDelay();
  if (auto resend = btn_resend.lock()) resend->label->setText(localizedText("button.title.resend"));
  applyOtpInfoOnMain(reply);
}

void ActivationViewController::showResendDelay() {
  auto resend = btn_resend.lock();
  if (!resend) return;
  resend->progressBar->setHidden(false);
  resend->numberDelay->setHidden(false);
  resend->progressBar->createCircularPath();
  // Until a reply has been applied there is no duration, and the number keeps the text it had.
  if (duration) resend->numberDelay->setText(std::to_string(*duration));
}

// MARK: Send and back

void ActivationViewController::clicked_sendrequest(UIButton&) {
  // Runs after the tap handler has returned; if the screen has gone by then, nothing is sent.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->sendActivationCode();
  });
}

void ActivationViewController::sendActivationCode() {
  auto field = txt_activationCode.lock();
  if (!field || field->text().empty()) return;
  auto row = btn_recovery.lock();
  // A change of device sets the default whatever the row shows; otherwise the row must be visible
  // with its switch on. The client below gets the plain switch value, even from a hidden row, and
  // false when there is no row.
  const bool switchOn = row && row->uiCustomSwitch->isOn;
  if (changeDevice || (row && !row->isHidden() && switchOn)) UserDefaults::standard().set(true, "isUsingRecovery");
  ActivateDevice::shared()->activateInitialize(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                               changeDevice, switchOn, ssoEnable, username, accessToken, deviceUUID,
                                               field->text());
}

void ActivationViewController::backClicked(UIBarButtonItem&) {
  // Taken before the dismissal, because a dismissed screen no longer has a presenter. The
  // completion needs it to give the screen below its touches back.
  std::weak_ptr<UIViewController> presenter = presentingViewController();
  dismissFromLeft(*this, [presenter, weak = weakSelf(this)] {
    if (auto self = weak.lock()) hideSpinner(*self);
    if (auto below = presenter.lock())
      if (auto shown = below->view()) shown->setUserInteractionEnabled(true);
  });
}
