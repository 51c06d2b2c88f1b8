/*
 * Takes the password for a fixed user name, logs in with it and leads on to the activation code
 * screen. `login` picks single sign-on or the activation login by `ssoEnable`, so that flag and
 * `state` must be set before it runs. Both ways keep the user of an accepted reply and meet in
 * `proceedToActivation`. From there the code screen opens at once while a code delay is running,
 * or else after a new code has been requested. `changeDevice` carries the latest answer of the
 * service to the code screen.
 */
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"

#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/activation/ActivationTexts.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Inclusive and counted in characters: "abcd" is enough, "abc" is not. It holds for the user name
// and the password alike, both for the button and in `login`.
constexpr size_t kLeastLength = 4;

/// What the activation login and the single sign-on keep of an accepted reply.
void keepActivatedUser(const std::string& username, const JSON& reply) {
  // Callers check for code 0 first, so a refused login leaves both stores untouched.
  ActivateDevice::shared()->setUsername(username);
  auto keystore = VexaKeystore::shared();
  keystore->username = username;
  // A reply without the field leaves the keystore's previous value in place.
  if (auto deviceUUID = stringField(reply, "deviceUUID")) keystore->deviceUUID = *deviceUUID;
}

}  // namespace

void SecondLoginViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void SecondLoginViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = nav_item.lock()) item->setTitle(activationTitle(std::nullopt));
  auto self = std::static_pointer_cast<SecondLoginViewController>(shared_from_this());
  if (auto name = txt_username.lock()) {
    name->setEnabled(false);
    name->setTextContentType("username");
    name->setDelegate(self);
  }
  if (auto password = txt_password.lock()) {
    password->setDelegate(self);
    password->setSecureTextEntry(true);
    password->setAttributedPlaceholder(activationPlaceholder("placeholder.password"));
    // The delegate's begin and end calls only cover changes of focus; this target keeps the button
    // in step with each edit in between.
    password->addTarget(self, &SecondLoginViewController::textdidChangeWithTextfield, UIControlEventEditingChanged);
  }
  if (auto button = btn_login.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    button->setEnabled(false);
  }
  if (auto forgot = btn_forgotPassword.lock()) forgot->setHidden(true);
  if (auto logo = img_logo.lock()) logo->setImage(logoTopImage());
  hideKeyBoard(*this);
}

// The flag is up from here until `viewWillDisappear`. UIKit does not send that call to a screen
// covered with the overFullScreen style, so the flag stays up beneath the code screen too.
void SecondLoginViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  SecurityToken::shared()->isSecurityWillShow = true;
}

void SecondLoginViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isSecurityWillShow = false;
}

void SecondLoginViewController::updateContinueButton() {
  auto name = txt_username.lock();
  auto password = txt_password.lock();
  auto button = btn_login.lock();
  if (!button) return;
  // A missing field counts as too short, so the button is enabled only when both fields exist and
  // are long enough.
  button->setEnabled(name && password && countCharacters(name->text()) >= kLeastLength &&
                     countCharacters(password->text()) >= kLeastLength);
}

void SecondLoginViewController::textdidChangeWithTextfield(UITextField&) { updateContinueButton(); }

void SecondLoginViewController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  updateContinueButton();
}

void SecondLoginViewController::textFieldDidEndEditing(UITextField& textField) {
  // Only the password gets its placeholder back, although `textFieldDidBeginEditing` clears that
  // of whichever field is being edited.
  if (auto password = txt_password.lock(); password.get() == &textField)
    password->setAttributedPlaceholder(activationPlaceholder("placeholder.password"));
  updateContinueButton();
}

void SecondLoginViewController::textFieldDidChangeSelection(UITextField& textField) {
  auto name = txt_username.lock();
  // Puts the given user name back if the field's text has drifted from it. The comparison avoids
  // setting the same text again, which could move the selection and call this method anew.
  if (name.get() == &textField && textField.text() != username_string) textField.setText(username_string);
}

// Return only closes the keyboard; it does not log in.
bool SecondLoginViewController::textFieldShouldReturn(UITextField&) {
  if (auto shown = view()) shown->endEditing(/*force=*/false);
  return false;
}

// The countdown is looked up with the user name, so without a name there is none to ask for and
// the answer is false.
bool SecondLoginViewController::isActivationCodeDelayRunning() {
  auto name = txt_username.lock();
  if (!name || name->text().empty()) return false;
  return OTPHandler::shared()->isCountingDown(rawValue(identifyTimer::activationDevice), /*isExpiry=*/false,
                                              name->text());
}

void SecondLoginViewController::clicked_login(UIButton&) { login(); }

void SecondLoginViewController::login() {
  auto name = txt_username.lock();
  auto field = txt_password.lock();
  if (!name || !field) return;
  const std::string username = name->text();
  const std::string password = field->text();
  // Checked again because `login` can be called without the button. The spinner starts only after
  // this, so an early return leaves none running.
  if (countCharacters(username) < kLeastLength || countCharacters(password) < kLeastLength) return;
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  showSpinner(*this);
  auto weak = weakSelf(this);
  if (ssoEnable) {
    LoginHelper::shared()->loginSSO(
        self, username, password, state,
        Completion<std::optional<JSON>>("SecondLoginViewController.loginSSO",
                                        [weak, username, password](std::optional<JSON> reply) {
                                          // This completion already runs on the main queue, so it
                                          // works on the screen directly; the activation login
                                          // below has to switch queues first.
                                          auto screen = weak.lock();
                                          if (!screen || !reply) return;
                                          auto token = stringField(*reply, "accessToken");
                                          if (!token) return;
                                          // The client hands over refused replies as well. One
                                          // with a token but a code other than 0 stores nothing
                                          // here and is stopped at the top of
                                          // `proceedToActivation`.
                                          if (jsonErrorCode(reply) == 0) keepActivatedUser(username, *reply);
                                          screen->proceedToActivation(username, password, *token, *reply);
                                        }));
    return;
  }
  LoginHelper::shared()->activationLogin(
      username, password, self,
      Completion<JSON, std::string>(
          "SecondLoginViewController.activationLogin", [weak, username, password](JSON reply, std::string token) {
            // On the session's queue: the stores go to the main queue, where the screens read them.
            onMain(weak, [username, password, token, reply](SecondLoginViewController& screen) {
              if (jsonErrorCode(reply) == 0) keepActivatedUser(username, reply);
              screen.proceedToActivation(username, password, token, reply);
            })();
          }));
}

void SecondLoginViewController::proceedToActivation(std::string username, std::string password, std::string accessToken,
                                                    JSON reply) {
  if (jsonErrorCode(reply) != 0) return;
  // The code screen is made on the main queue only, once it is shown: a screen must never end on
  // a session's queue.
  struct CodeScreen {
    std::string username, password, accessToken, deviceUUID;
    bool ssoEnable = false;
    // Builds a new screen on each call from plain values, so the settings can be copied into
    // closures and cross queues while no screen exists yet.
    std::shared_ptr<ActivationViewController> make(bool changeDevice) const {
      auto code = UIViewController::make<ActivationViewController>();
      code->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
      code->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
      code->username = username;
      code->password = password;
      code->accessToken = accessToken;
      code->deviceUUID = deviceUUID;
      code->changeDevice = changeDevice;
      code->ssoEnable = ssoEnable;
      return code;
    }
  };
  // Filled in the order of declaration: the `{}` leaves `deviceUUID` empty until the reply
  // supplies one.
  CodeScreen settings{std::move(username), std::move(password), std::move(accessToken), {}, ssoEnable};
  if (auto deviceUUID = stringField(reply, "deviceUUID")) settings.deviceUUID = *deviceUUID;
  // A token in the reply takes precedence over the one passed in.
  if (auto token = stringField(reply, "accessToken")) settings.accessToken = *token;
  // Without this field the member keeps its earlier value, which the branch for a running delay
  // then uses.
  if (auto moves = boolField(reply, "changeDevice")) changeDevice = *moves;
  auto weak = weakSelf(this);
  // While the delay runs no new code is requested: a user who went back and logged in again goes
  // straight to the code screen.
  if (isActivationCodeDelayRunning()) {
    auto code = settings.make(changeDevice);
    // The rest of the setup waits until the presentation has finished. Both screens are held
    // weakly, so if either is gone by then it is skipped.
    present(code, /*animated=*/false, [weak, shown = std::weak_ptr<ActivationViewController>(code)] {
      auto self = weak.lock();
      auto screen = shown.lock();
      if (!self || !screen) return;
      screen->changeDevice = self->changeDevice;
      screen->setRecoveryRowHidden(self->changeDevice);
      screen->restoreOtpFormat();
    });
    return;
  }
  // `settings` is copied into the completion rather than moved, because the same argument list
  // reads the access token from it and C++ does not fix the order of evaluation.
  ActivateDevice::shared()->retrieveActivationCode(
      std::static_pointer_cast<UIViewController>(shared_from_this()), settings.accessToken,
      Completion<JSON>("SecondLoginViewController.retrieveActivationCode", [weak, settings](JSON reply) {
        onMain(weak, [settings, reply](SecondLoginViewController& self) {
          auto moves = boolField(reply, "changeDevice");
          // Here `changeDevice` is required, unlike in the login reply: {"error":0} alone opens no
          // code screen.
          if (jsonErrorCode(reply) != 0 || !moves) return;
          self.changeDevice = *moves;
          auto code = settings.make(*moves);
          self.present(code, /*animated=*/false,
                       [weak = weakSelf(&self), shown = std::weak_ptr<ActivationViewController>(code), reply] {
                         auto presenter = weak.lock();
                         auto screen = shown.lock();
                         if (!presenter || !screen) return;
                         // The reply's code details are applied only once the screen is presented,
                         // in place of the `restoreOtpFormat` call used when no new code was
                         // requested.
                         screen->applyOtpInfoOnMain(reply);
                         screen->changeDevice = presenter->changeDevice;
                         screen->setRecoveryRowHidden(presenter->changeDevice);
                       });
        })();
      }));
}

void SecondLoginViewController::clicked_barItem(UIBarButtonItem&) {
  // Taken before the dismissal, since a dismissed screen no longer has a presenter to ask for.
  std::weak_ptr<UIViewController> presenter = presentingViewController();
  dismissFromLeft(*this, [presenter, weak = weakSelf(this)] {
    // The screen below accepts touches again once the dismissal is done, whether or not this
    // screen still exists by then.
    if (auto below = presenter.lock())
      if (auto shown = below->view()) shown->setUserInteractionEnabled(true);
    if (auto self = weak.lock()) hideSpinner(*self);
  });
}
