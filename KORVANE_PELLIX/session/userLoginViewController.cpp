/*
 * Runs the login screen from its layout to the step after the login. A typed password goes through
 * LoginHelper to onPasswordLogin, and resumePendingOperation then chooses the way on by
 * `loginFrom`. The biometric road runs from clicked_biometric over onBiometricCheck to
 * handleBiometricRelogin, which stores the new access token itself. Replies return to the main
 * queue with a weak reference to the screen. `loginFrom` has to be set before the view loads,
 * since viewDidLoad reads it, and the "logOut" default, reset by either login, decides whether the
 * biometric button shows.
 */
#include "KORVANE_PELLIX/session/userLoginViewController.h"

#include "KORVANE_PELLIX/account/OwnerHelper.h"
#include "KORVANE_PELLIX/account/VexaResetPasswordController.h"
#include "KORVANE_PELLIX/applock/BiometricErrors.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Compared with the whole reply before any parsing, as this bare word is no JSON.
constexpr char kExpiredReply[] = "refreshTokenIsExpired";
constexpr char kSceneDelegate[] = "sceneDelegate";
constexpr char kLogout[] = "logout";
constexpr char kChangePasswordSuccess[] = "change_passwd_success";

// With "Refused" the result is "Refused. " followed by the localized text.
std::string expiredBiometricsText(const std::string& first) {
  return first + ". " + localizedText("text.activated.userlogin.biometrics.expired");
}

}  // namespace

// The label is made here and not bound from the interface file. setupLoginButton uses it
// unchecked, so this has to run before the view loads.
void userLoginViewController::init() {
  UIViewController::init();
  notifi_label = UIView::make<CustomTextField>();
}

void userLoginViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// The outlets are weak and owned by the view tree, so each is locked and skipped when the
// interface file did not supply it. The login button is disabled before the field gets its edit
// handler, which is what enables it later.
void userLoginViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto name = lbl_user_name.lock()) name->setText(VexaKeystore::shared()->load("username").value_or(""));
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.login"));
  setupLoginButton();

  auto self = std::static_pointer_cast<userLoginViewController>(shared_from_this());
  if (auto field = password.lock()) {
    applyPasswordPlaceholder();
    applyStandardHeight(*field, *view());
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &userLoginViewController::textdidChange, UIControlEventEditingChanged);
  }
  if (auto button = btn_login.lock()) {
    // Otherwise the constraints made from the autoresizing mask would compete with the fixed
    // height of 35 points.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  }
  hideKeyBoard(*this);

  if (auto button = btn_login_biometrics.lock()) {
    button->label->setText(localizedText("text.activated.setting.button.login.biometric"));
    button->setupView();
  }
  // May start the biometric check at once, when `loginFrom` is "sceneDelegate"; the button has its
  // label by then.
  updateBiometricLoginButton();

  // Has to follow updateBiometricLoginButton, which may just have shown the button: after a
  // password change the password login alone is offered.
  if (loginFrom == kChangePasswordSuccess)
    if (auto button = btn_login_biometrics.lock()) button->setHidden(true);
  if (auto button = btn_forgotPassword.lock()) {
    // Titled although hidden, so that the reset is one step away wherever the button is shown.
    button->setTitle(localizedText("nav.password.reset"), UIControlStateNormal);
    button->setHidden(true);
  }
}

void userLoginViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  // Set once the screen is fully up and taken back as soon as it begins to leave, so the flag is
  // still false while the presentation is running.
  SecurityToken::shared()->isSecurityWillShow = true;
}

void userLoginViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isSecurityWillShow = false;
}

void userLoginViewController::setupLoginButton() {
  notifi_label->setHidden(true);
  if (auto button = btn_login.lock()) {
    button->setEnabled(false);
    button->label->setText(localizedText("button.title.login"));
    button->setupView();
  }
  // The setting can only reveal the field; without it the field stays as the interface file has
  // it.
  if (UserDefaults::standard().boolValue("ssoEnable"))
    if (auto field = password.lock()) field->setHidden(false);
}

// Called at loading and again after editing, because textFieldDidBeginEditing removes the
// placeholder.
void userLoginViewController::applyPasswordPlaceholder() {
  auto field = password.lock();
  if (!field) return;
  field->setAttributedPlaceholder(NSAttributedString(
      localizedText("placeholder.password"), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

// Both defaults must be true for the button to show. A missing key reads as false, so an owner who
// did not log out gets no biometric button even with biometric login switched on.
void userLoginViewController::updateBiometricLoginButton() {
  auto button = btn_login_biometrics.lock();
  if (!button) return;
  auto& defaults = UserDefaults::standard();
  if (!defaults.boolValue("login_with_biometrics")) return button->setHidden(true);
  if (!defaults.boolValue("logOut")) {
    button->setEnabled(false);
    button->setHidden(true);
    return;
  }
  button->setHidden(false);
  button->setEnabled(true);
  button->setupView();
  // Comes last, so the automatic check starts with the button already shown and enabled, ready for
  // another try after a cancelled one.
  if (loginFrom == kSceneDelegate) clicked_biometric();
}

void userLoginViewController::textdidChange(UITextField& textfield) {
  auto button = btn_login.lock();
  if (!button) return;
  // Five characters leave the button disabled and the sixth enables it; deleting one disables it
  // again, as this runs on every edit.
  button->setEnabled(countCharacters(textfield.text()) > 5);
  button->setupView();
}

// Return closes the keyboard and does not submit the password; false tells the field to skip its
// own handling of the key.
bool userLoginViewController::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void userLoginViewController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
}

void userLoginViewController::textFieldDidEndEditing(UITextField& textField) {
  // Typed blanks count as empty here: the placeholder is restored, but the blanks themselves stay
  // in the field.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPasswordPlaceholder();
}

void userLoginViewController::login_clicked(UIButton&) {
  auto field = password.lock();
  // Refuses just the empty text; the six-character rule is kept by the button being disabled. The
  // check precedes the spinner, which onPasswordLogin would otherwise have to end without any
  // login running.
  if (!field || field->text().empty()) return;
  showSpinner(*this);
  LoginHelper::shared()->login(std::static_pointer_cast<UIViewController>(shared_from_this()), field->text(),
                               /*forBiometricSetup=*/false,
                               Completion<bool, std::string>(
                                   "userLoginViewController.login", [weak = weakSelf(this)](bool success, std::string) {
                                     if (success) {
                                       auto& defaults = UserDefaults::standard();
                                       // The key ends up absent, which reads as false. This
                                       // happens before the main-queue step is queued, so the
                                       // screen opened there finds the owner logged in, and it
                                       // does not depend on this screen still existing.
                                       defaults.set(false, "logOut");
                                       defaults.removeObject("logOut");
                                     }
                                     onMain(weak, &userLoginViewController::onPasswordLogin)(success);
                                   }));
}

// The spinner goes for either result. After a failure the screen simply stays for another try, and
// the text that came with the result is not used here.
void userLoginViewController::onPasswordLogin(bool success) {
  hideSpinner(*this);
  if (success) resumeAfterLogin();
}

void userLoginViewController::resumeAfterLogin() {
  // Runs on the main queue already; queuing once more lets the current call finish before screens
  // are exchanged.
  onMain(weakSelf(this), &userLoginViewController::resumePendingOperation)();
}

// The fixed values are tested first, and what is left is taken as the key of a parked operation.
// An empty `loginFrom`, from an opener that set none, counts as a plain start and leads to a new
// home screen.
void userLoginViewController::resumePendingOperation() {
  if (loginFrom == kSceneDelegate || loginFrom == kLogout || loginFrom.empty())
    return presentNewHome(*this, /*pushFromRight=*/false);
  // This tag was set over an existing home screen, so going back is enough; the two tags below
  // also allow a new home to be presented.
  if (loginFrom == OperationKey::Home_GenerateAcccessToken) return goBackThenRefreshHome(/*presentHome=*/false);
  if (loginFrom == OperationKey::go_home || loginFrom == OperationKey::GenerateAcccessToken)
    return goBackThenRefreshHome(/*presentHome=*/true);
  // Over the bearer check the pending list is fetched again, not the whole check.
  resumeParkedOperation(*this, loginFrom, adaptedResumeTable({checkPendingRequestsRow()}, {}));
}

void userLoginViewController::forgotPassword_clicked(UIButton&) {
  auto name = lbl_user_name.lock();
  // Copied now, since the reply arrives later and the reset screen must get the name the code was
  // requested for, whatever the field shows by then.
  const std::string username = name ? name->text() : std::string();
  showSpinner(*this);
  OwnerHelper::shared()->requestPasswordReset(
      username, Completion<std::optional<VexaForgotPasswordStep1>>(
                    "userLoginViewController.forgotPassword",
                    [weak = weakSelf(this), username](std::optional<VexaForgotPasswordStep1> reply) {
                      onMain(weak, [username, reply = std::move(reply)](userLoginViewController& self) {
                        hideSpinner(self);
                        if (!reply) return showServerFailure(self, 0);
                        auto reset = UIViewController::make<VexaResetPasswordController>();
                        reset->username = username;
                        // The reply is applied in the presentation's completion, when the reset
                        // screen has loaded its view and its outlets can be filled. The lambda
                        // holds the screen strongly until then.
                        presentOverFullScreen(self, reset, [reset, json = reply->json] { reset->applyOtpInfo(json); });
                      })();
                    }));
}

void userLoginViewController::goBackThenRefreshHome(bool presentHome) {
  // Read before the dismissal, because a dismissed screen no longer has a presenting one.
  auto below = presentingViewController();
  dismissFromLeft(*this, [below, presentHome] {
    // A bearer check on top starts again and nothing more happens.
    if (refreshHomeOnTop()) return;
    // Reached when refreshHomeOnTop found nothing to refresh. With `presentHome` false the owner
    // just stays on the screen below.
    if (presentHome && below) presentOverFullScreen(*below, UIViewController::make<HomeController>());
  });
}

// Asks whether biometrics can be used before showing the prompt, so a device without them gets the
// matching error. Both the refusal and the later answer go through onMain, as the system may
// answer on a queue of its own.
void userLoginViewController::clicked_biometric() {
  auto context = LAContext::make();
  std::optional<NSError> error;
  if (!context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &error)) {
    // The error is moved into the queued call, since the local one ends with this function.
    if (error)
      onMain(weakSelf(this), [](userLoginViewController& self, NSError refusal) {
        handleBiometricError(self, refusal);
      })(std::move(*error));
    log("Biometrics Not available", LogLevel::error);
    return;
  }
  // Title and reason are a single space: an empty fallback title would hide that button, and the
  // evaluation requires a reason that is not empty.
  context->setLocalizedFallbackTitle(" ");
  // The context stays alive until it has answered.
  context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, " ",
                          [context, reply = onMain(weakSelf(this), &userLoginViewController::onBiometricCheck)](
                              bool success, std::optional<NSError> refusal) { reply(success, std::move(refusal)); });
}

void userLoginViewController::onBiometricCheck(bool success, std::optional<NSError> error) {
  // A failed check ends here with the session untouched. The spinner starts after a passed check,
  // so it does not lie behind the system prompt.
  if (!success) {
    if (error) handleBiometricError(*this, *error);
    return;
  }
  showSpinner(*this);
  LoginHelper::shared()->reloginForUnlock(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                          biometricReloginHandler());
}

// Holds the screen weakly, so a login screen closed during the request is not kept alive by it.
// The reply is moved on to handleBiometricRelogin on the main queue.
Completion<std::optional<Data>> userLoginViewController::biometricReloginHandler() {
  return Completion<std::optional<Data>>(
      "userLoginViewController.biometricRelogin", [weak = weakSelf(this)](std::optional<Data> reply) {
        if (reply) onMain(weak, &userLoginViewController::handleBiometricRelogin)(std::move(*reply));
      });
}

// Ends the spinner started in onBiometricCheck before the toast, leaving the password login
// usable.
void userLoginViewController::showBiometricFailure(const std::string& text) {
  hideSpinner(*this);
  makeToast(*view(), text, HRToastConfig{});
}

// Sorts the reply by its code as handleTokenRefreshResponse does, with one difference: for 3208 to
// 3210 the login screen is showing already, so the owner gets a message on it and no second login
// screen.
void userLoginViewController::handleBiometricRelogin(Data reply) {
  // Has to stay ahead of the parser, which would reject the word and end the method without the
  // message.
  if (reply == dataFromString(kExpiredReply))
    return showBiometricFailure(expiredBiometricsText(localizedText("result.session.timedout")));
  auto object = JSONSerialization::jsonObject(reply, JSONSerialization::ReadingOptions::fragmentsAllowed);
  if (!object) return;
  auto code = integerField(*object, "error");
  if (!code) {
    // Neither accepted nor refused: the owner learns that the service did not answer usably.
    hideSpinner(*this);
    return showServerFailure(*this, 0);
  }
  std::string description = stringField(*object, "errorDescription").value_or("");
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  if (*code == 0) {
    // Left in place as false, which reads the same as the removed key after a password login.
    UserDefaults::standard().set(false, "logOut");
    // Stored before the home screen is queued, so that its first requests carry the new token. A
    // missing or empty token leaves the present value as it is.
    if (auto token = stringField(*object, "accessToken"); token && !token->empty())
      SecurityToken::shared()->accessToken = *token;
    onMain(weakSelf(this), [](userLoginViewController& login) { presentNewHome(login, /*pushFromRight=*/false); })();
  } else if (*code == 3000 || (*code >= 3208 && *code <= 3210)) {
    // For 3209 with the description "Refused" the toast reads "Refused. " and the localized expiry
    // text, pointing the owner to the password.
    onMain(weakSelf(this), [text = expiredBiometricsText(description)](userLoginViewController& login) {
      login.showBiometricFailure(text);
    })();
  } else if (*code >= 3211 && *code <= 3213) {
    presentNewMainController(self, std::move(description));
  } else {
    // Any other code, 3001 for example, shows the service's description alone, without the expiry
    // text.
    onMain(weakSelf(this),
           [description](userLoginViewController& login) { login.showBiometricFailure(description); })();
  }
}

// Works on a weak reference, so nothing is presented if the calling screen has gone before the
// queue gets to it.
void goToLogin(UIViewController& self, std::string loginFrom) {
  onMain(weakSelf(&self), [loginFrom = std::move(loginFrom)](UIViewController& screen) {
    hideSpinner(screen);
    UserDefaults::standard().removeObject("pinStatus");
    auto login = UIViewController::make<userLoginViewController>();
    // Before presenting, because the presentation loads the view and viewDidLoad already decides
    // by this value.
    login->loginFrom = loginFrom;
    // The toast needs the login screen's view on display, so it waits for the completion. The weak
    // reference keeps the completion from prolonging the screen's life.
    presentOverFullScreen(screen, login, [weak = std::weak_ptr<userLoginViewController>(login)] {
      if (auto shown = weak.lock()) showSessionTimeout(*shown);
    });
  })();
}
