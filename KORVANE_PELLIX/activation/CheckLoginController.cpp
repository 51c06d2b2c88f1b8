/*
 * Takes a typed user name through the pre-login to the password screen. Each edit decides whether
 * continue is enabled; the tap sends the name, and the answer returns to `handlePreLoginReply`,
 * which shows the error or opens the next screen. The name is not kept in a member: each step
 * reads the field again, so the next screen gets the text as it stands when that screen opens. The
 * shared `isSecurityWillShow` flag is set when this screen appears and cleared when it is about to
 * disappear.
 */
#include "KORVANE_PELLIX/activation/CheckLoginController.h"

#include "KORVANE_PELLIX/activation/ActivationTexts.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

void CheckLoginController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // With no account state stored the title stays empty, unlike the code screen, which names a
  // fallback.
  if (auto item = navItem.lock()) item->setTitle(activationTitle(std::nullopt));
  auto field = user_textField.lock();
  if (field) field->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this()));
  if (auto logo = logo_top.lock()) logo->setImage(logoTopImage());
  auto button = btn_continue.lock();
  if (button) button->label->setText(localizedText("button.title.continue"));
  applyPlaceholder();
  if (field)
    field->addTarget(std::static_pointer_cast<CheckLoginController>(shared_from_this()),
                     &CheckLoginController::textdidChangeWithTextfield, UIControlEventEditingChanged);
  // No editing event has fired yet, so the starting state is set by hand.
  if (button) button->setEnabled(false);
  hideKeyBoard(*this);
}

void CheckLoginController::applyPlaceholder() {
  if (auto field = user_textField.lock())
    field->setAttributedPlaceholder(activationPlaceholder("placeholder.username"));
}

void CheckLoginController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  // The flag lives in a shared object and outlasts this screen, so it needs the reset in
  // `viewWillDisappear`; without that it would stay set for whatever reads it next.
  SecurityToken::shared()->isSecurityWillShow = true;
}

void CheckLoginController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isSecurityWillShow = false;
}

// Runs on each change, so deleting from "abcd" to "abc" turns continue off again.
void CheckLoginController::textdidChangeWithTextfield(UITextField& textField) {
  // As typed: blanks count and nothing is trimmed.
  if (auto button = btn_continue.lock()) button->setEnabled(countCharacters(textField.text()) > 3);
}

void CheckLoginController::textFieldDidBeginEditing(UITextField& textField) {
  // Either placeholder being present is enough to clear both.
  if (!textField.placeholder() && !textField.attributedPlaceholder()) return;
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void CheckLoginController::textFieldDidEndEditing(UITextField& textField) {
  // Compares addresses, so another field sharing this delegate keeps its own placeholder. If the
  // name field has gone, the null pointer matches no field.
  if (&textField == user_textField.lock().get()) applyPlaceholder();
}

bool CheckLoginController::textFieldShouldReturn(UITextField&) {
  if (auto shown = view()) shown->endEditing(/*force=*/false);
  return false;
}

void CheckLoginController::continue_clicked(UIButton&) {
  auto field = user_textField.lock();
  // A second check beside the button's state: a missing or empty field sends no request.
  if (!field || field->text().empty()) return;
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  // The reply is bound weakly and through `onMain`, so the handler may touch views, and an answer
  // arriving after the screen has gone is dropped.
  LoginHelper::shared()->preLogin(
      field->text(), self,
      Completion<int64_t, std::string, bool, std::optional<std::string>>(
          "CheckLoginController.preLogin", onMain(weakSelf(this), &CheckLoginController::handlePreLoginReply)));
}

void CheckLoginController::handlePreLoginReply(int64_t error, const std::string& errorDescription, bool ssoEnabled,
                                               const std::optional<std::string>& state) {
  // Any code other than 0 keeps the owner on this screen with the name still in the field, ready
  // for another try.
  if (error != 0) {
    if (auto shown = view()) makeToast(*shown, errorDescription, HRToastConfig{});
    return;
  }
  openPasswordLogin(ssoEnabled, state);
}

void CheckLoginController::openPasswordLogin(bool ssoEnabled, const std::optional<std::string>& state) {
  hideSpinner(*this);
  auto field = user_textField.lock();
  const std::string username = field ? field->text() : std::string();
  auto login = UIViewController::make<SecondLoginViewController>();
  login->username_string = username;
  // Without a state from the pre-login, the new screen keeps its own initial value.
  if (state) login->state = *state;
  login->ssoEnable = ssoEnabled;
  animateTransitionFromRight(*this);
  // The name's text field belongs to the new screen's view, which is loaded by the presentation,
  // so it is filled in the completion. Both screens are held weakly, so the closure keeps neither
  // alive.
  presentOverFullScreen(*this, login, [self = weakSelf(this), weak = std::weak_ptr<SecondLoginViewController>(login)] {
    auto screen = self.lock();
    auto shown = weak.lock();
    if (!screen || !shown) return;
    auto typed = screen->user_textField.lock();
    if (auto name = shown->txt_username.lock(); name && typed) name->setText(typed->text());
  });
}

void CheckLoginController::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }
