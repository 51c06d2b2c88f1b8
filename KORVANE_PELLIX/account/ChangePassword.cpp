/*
 * Collects the current password, the new one and its confirmation, checks them locally and sends
 * the change through OwnerHelper. The field callbacks only steer the button and the placeholders;
 * the checks that decide whether anything is sent are in checkAndSend, which submitPasswordChange
 * queues on the main queue. The reply then closes the screen, shows an error, or starts a
 * re-authentication that ends in submitPasswordChange again. That second round reads the fields
 * afresh, so they must keep their text until the reply has been handled.
 */
#include "KORVANE_PELLIX/account/ChangePassword.h"

#include "KORVANE_PELLIX/account/OwnerHelper.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Two thresholds for the same button: the shorter applies to the field being typed in, the longer
// to all three fields once editing ends.
constexpr size_t kTypingLength = 4;
constexpr size_t kPasswordLength = 8;

// A missing field counts as length 0, which fails both thresholds, so an incomplete layout cannot
// enable the button.
size_t lengthOf(const std::weak_ptr<CustomTextField>& field) {
  auto shown = field.lock();
  return shown ? countCharacters(shown->text()) : 0;
}

}  // namespace

void ChangePassword::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ChangePassword::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) item->setTitle(localizedText("user.password.change.title"));
  auto self = std::static_pointer_cast<ChangePassword>(shared_from_this());
  for (const auto& weak : {txt_old, txt_new, txt_confirm}) {
    auto field = weak.lock();
    if (!field) continue;
    applyPlaceholder(*field);
    applyStandardHeight(*field, *view());
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    // The delegate calls cover the start and end of editing; this target is what reports each
    // change of the text in between.
    field->addTarget(self, &ChangePassword::enableButtonWithTextView, UIControlEventEditingChanged);
  }
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    button->setEnabled(false);
    button->setupView();
  }
  hideKeyBoard(*this);
}

// The field is recognised by its address, not by a tag. Whatever is neither txt_old nor txt_new
// gets the confirmation text, so a fourth field would need its own case here.
void ChangePassword::applyPlaceholder(UITextField& field) {
  const char* key = &field == txt_old.lock().get()   ? "user.password.change.current"
                    : &field == txt_new.lock().get() ? "user.password.change.new"
                                                     : "user.password.change.confirm";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

// Return walks from the old password to the new one, then to the confirmation, and closes the
// keyboard there. The false result tells UIKit to skip its default handling of the key.
bool ChangePassword::textFieldShouldReturn(UITextField& textField) {
  if (&textField == txt_old.lock().get()) {
    if (auto next = txt_new.lock()) next->becomeFirstResponder();
  } else if (&textField == txt_new.lock().get()) {
    if (auto next = txt_confirm.lock()) next->becomeFirstResponder();
  } else {
    view()->endEditing(/*force=*/true);
  }
  return false;
}

void ChangePassword::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  // Clears the message of an earlier failed check, so that it does not stand beside a password
  // being corrected.
  if (auto label = lbl_result.lock()) label->setText(std::string());
}

void ChangePassword::textFieldDidEndEditing(UITextField& textField) {
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder(textField);
  auto button = btn_continue.lock();
  if (!button) return;
  button->setEnabled(lengthOf(txt_old) >= kPasswordLength && lengthOf(txt_new) >= kPasswordLength &&
                     lengthOf(txt_confirm) >= kPasswordLength);
  button->setupView();
}

// With 8 characters in the old and new fields, the fourth character of the confirmation enables
// the button. If editing ends there, textFieldDidEndEditing finds 4 < 8 and disables it again.
void ChangePassword::enableButtonWithTextView(UITextField& textField) {
  auto button = btn_continue.lock();
  if (!button) return;
  if (lengthOf(txt_old) == 0 || lengthOf(txt_new) == 0 || lengthOf(txt_confirm) == 0) return;
  if (countCharacters(textField.text()) < kTypingLength) return;
  button->setEnabled(true);
  button->setupView();
}

void ChangePassword::back_clicked(UIBarButtonItem&) {
  onMain(weakSelf(this), [](ChangePassword& self) { dismissFromLeft(self); })();
}

void ChangePassword::btn_continue_clicked(UIButton&) { submitPasswordChange(); }

void ChangePassword::submitPasswordChange() { onMain(weakSelf(this), &ChangePassword::checkAndSend)(); }

void ChangePassword::showResult(const std::string& key) {
  if (auto label = lbl_result.lock()) label->setText(localizedText(key));
}

void ChangePassword::checkAndSend() {
  auto oldField = txt_old.lock();
  auto confirmField = txt_confirm.lock();
  auto newField = txt_new.lock();
  if (!oldField || oldField->text().empty()) return;
  if (!confirmField || confirmField->text().empty()) return;
  if (!newField || newField->text().empty()) return;
  const std::string oldPassword = oldField->text();
  const std::string newPassword = newField->text();
  // This comparison comes before the confirmation, so old "a", new "a" and confirmation "b" show
  // the requireNotMatch message. Both checks run before the spinner starts, so their early returns
  // have nothing to stop.
  if (oldPassword == newPassword) return showResult("user.password.change.requireNotMatch");
  if (newPassword != confirmField->text()) return showResult("user.password.change.notMatch");
  showSpinner(*this);
  OwnerHelper::shared()->changePassword(
      std::static_pointer_cast<UIViewController>(shared_from_this()), oldPassword, newPassword,
      Completion<std::optional<ChangePasswordObject>>(
          "ChangePassword.handleChangePasswordResult",
          [weak = weakSelf(this)](std::optional<ChangePasswordObject> result) {
            // Without a reply the client has stopped the spinner and said so.
            if (result) onMain(weak, &ChangePassword::handleChangePasswordResult)(std::move(*result));
          }));
}

void ChangePassword::handleChangePasswordResult(const ChangePasswordObject& result) {
  if (result.error == 0) {
    hideSpinner(*this);
    // The presenter is kept from before dismiss, because this screen loses it on closing and
    // cannot itself present once it is gone. The result screen opens from the dismissal's
    // completion, when the presenter is free to present again.
    auto presenter = presentingViewController();
    return dismiss(/*animated=*/false, [presenter] {
      if (!presenter) return;
      auto outcome = UIViewController::make<ResultController>();
      outcome->resultStatus = "change_passwd_success";
      presentOverFullScreen(*presenter, outcome);
    });
  }
  // Codes 3208 to 3210 mean a refused session, not a wrong password. After re-authentication the
  // whole submission runs again, checks included, and nothing is resent if the screen has gone by
  // then.
  if (result.error >= 3208 && result.error <= 3210)
    return reauthChangePassword(*this, Completion<>("ChangePassword.retryChangePassword", [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->submitPasswordChange();
    }));
  // The attempts only from 1: a reply without "remainingCounter" shows the description alone.
  if (result.error == 3000)
    return showMessageOrRemainingAttempts(*this, result.errorDescription, result.remainingCounter);
  makeToast(*view(), result.errorDescription, HRToastConfig{});
}
