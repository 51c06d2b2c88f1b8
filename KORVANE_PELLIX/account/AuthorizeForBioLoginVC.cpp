/*
 * Runs a password screen with two endings, chosen by isDeleteAccount: turning on biometric login
 * in the settings screen, or deleting the owner's account. In both cases the typed password first
 * goes through LoginHelper, and the ending follows only a successful login. For a deletion the
 * service is then called, and its reply arrives off the main queue, so it is copied into plain
 * values and moved to main before a view is touched. A refused session leads to one more login and
 * one resend, with the password and the resent flag carried along in the closures.
 */
#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextView.h"

namespace {

constexpr char kDeletePath[] = "/owners/delete";

}  // namespace

// Without AWS info, url is just the path "/owners/delete", and without a stored username the name
// field shows an empty text. The null test on loadAWSV4Info keeps the missing case from being
// dereferenced.
AuthorizeForBioLoginVC::AuthorizeForBioLoginVC(UIFactoryKey key)
    : UIViewController(key),
      url((RsspAPI::loadAWSV4Info() ? RsspAPI::loadAWSV4Info()->link : std::string()) + kDeletePath),
      username(VexaKeystore::shared()->load("username").value_or("")),
      passwdTextFieldPlaceholder(localizedText("placeholder.password")),
      continueButtonTitle(localizedText("button.title.continue")),
      textViewNotifi(localizedText("")) {}

void AuthorizeForBioLoginVC::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// Outlets are weak, so each one used here is locked and tested; a layout that lacks one loses that
// piece and the rest is still set up. The texts come last and depend on isDeleteAccount, which
// must therefore be set before the view loads: changing it later leaves the old wording on screen.
void AuthorizeForBioLoginVC::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<AuthorizeForBioLoginVC>(shared_from_this());
  if (auto name = txt_username.lock()) {
    name->setUserInteractionEnabled(false);
    name->setText(username);
  }
  hideKeyBoard(*this);
  auto button = btn_continue.lock();
  if (auto field = txt_password.lock()) {
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->setSecureTextEntry(true);
  }
  if (button) {
    // The password field starts empty, so the button starts disabled until textFieldDidEndEditing
    // finds a text. setupView follows the change of state because it is what redraws the button.
    button->setEnabled(false);
    button->label->setText(continueButtonTitle);
    button->addTarget(self, &AuthorizeForBioLoginVC::tapContinue, UIControlEventTouchUpInside);
    button->setupView();
  }
  if (auto label = lbl_message.lock()) {
    label->setFont(appFont(AppFontKind::medium, 14));
    label->setTextColor(enableTextColor());
    label->setTextAlignment(NSTextAlignment::center);
  }
  if (auto notice = tv_notifi.lock()) {
    notice->setFont(appFont(AppFontKind::regular, 14));
    notice->setTextColor(enableTextColor());
  }
  applyPlaceholder();
  if (isDeleteAccount)
    showDeleteTexts();
  else
    showBiometricTexts();
}

// Needed more than once: textFieldDidBeginEditing removes the placeholder, and
// textFieldDidEndEditing calls this to restore it when the field was left blank.
void AuthorizeForBioLoginVC::applyPlaceholder() {
  if (auto field = txt_password.lock())
    field->setAttributedPlaceholder(NSAttributedString(
        passwdTextFieldPlaceholder, {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                     {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void AuthorizeForBioLoginVC::showBiometricTexts() {
  if (auto item = navItem.lock()) item->setTitle(localizedText("text.activated.setting.button.login.biometric"));
  if (auto label = lbl_message.lock()) label->setText(localizedText("text.activated.setting.dialog.savepassword.term"));
  if (auto notice = tv_notifi.lock()) {
    notice->setText(localizedText("text.activated.setting.dialog.savepassword.title"));
    notice->setHidden(false);
  }
}

void AuthorizeForBioLoginVC::showDeleteTexts() {
  if (auto item = navItem.lock()) item->setTitle(localizedText("text.activated.setting.dialog.delete.owner.title"));
  if (auto label = lbl_message.lock())
    label->setText(localizedText("text.activated.setting.dialog.delete.owner.message") +
                   localizedText("text.activated.setting.dialog.delete.owner.message.password"));
  if (auto notice = tv_notifi.lock()) notice->setHidden(true);
}

bool AuthorizeForBioLoginVC::textFieldShouldReturn(UITextField& textField) {
  textField.endEditing(/*force=*/true);
  return true;
}

// Continue is switched off for as long as the field is being edited, so the password has to be
// finished, by the return key or by a tap elsewhere, before it can be sent.
void AuthorizeForBioLoginVC::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  if (auto button = btn_continue.lock()) {
    button->setEnabled(false);
    button->setupView();
  }
}

void AuthorizeForBioLoginVC::textFieldDidEndEditing(UITextField& textField) {
  // Trimming serves only this test. "  " counts as blank, so the placeholder returns and continue
  // stays disabled, while " ab " enables it and is later sent with its spaces, since
  // continueTapped reads the field again untrimmed.
  const bool blank = trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty();
  if (blank) applyPlaceholder();
  if (auto button = btn_continue.lock()) {
    button->setEnabled(!blank);
    button->setupView();
  }
}

void AuthorizeForBioLoginVC::tapBack(UIBarButtonItem&) { dismiss(/*animated=*/false); }

void AuthorizeForBioLoginVC::tapContinue(UIButton&) { continueTapped(); }

// Reads the password once and hands that copy to the login and, in deletion mode, to deleteOwner,
// so both use the same text even if the field changes meanwhile. A missing field counts as an
// empty password and stops before the spinner starts.
void AuthorizeForBioLoginVC::continueTapped() {
  auto field = txt_password.lock();
  const std::string password = field ? field->text() : std::string();
  if (password.empty()) return log("password is empty", LogLevel::error);
  showSpinner(*this);
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  LoginHelper::shared()->login(
      self, password, isDeleteAccount,
      Completion<bool, std::string>(
          "AuthorizeForBioLoginVC.continueTapped", [weak = weakSelf(this), password](bool success, std::string) {
            // The completion holds the screen weakly and moves to the main queue, because the
            // steps below change views. In deletion mode the spinner is left running on purpose:
            // deleteOwner takes over, and the reply handler stops it.
            onMain(weak, [success, password](AuthorizeForBioLoginVC& shown) {
              if (!success) return hideSpinner(shown);
              if (shown.isDeleteAccount) return shown.deleteOwner(password);
              hideSpinner(shown);
              // Fetched before dismiss, because a dismissed controller no longer has a presenter.
              // The cast gives null when something other than the settings screen presented this
              // one, and then the screen just closes.
              auto settings = std::dynamic_pointer_cast<SettingsViewController>(shown.presentingViewController());
              shown.dismiss(/*animated=*/false, [settings] {
                if (settings) settings->turnOnBiometricLogin();
              });
            })();
          }));
}

// Sends one deletion request. It relies on the login that came just before it, since the access
// token is read from SecurityToken at the moment of the call; a resend therefore carries the token
// of the newer login. The resent flag is passed on untouched so that the reply handler knows
// whether another attempt is allowed.
void AuthorizeForBioLoginVC::deleteOwner(const std::string& password, bool resent) {
  auto vendor = UIDevice::current().identifierForVendor();
  if (!vendor) {
    // Without the device's identifier the service cannot tell whose deletion this is.
    hideSpinner(*this);
    return showServerFailure(*this, 0);
  }
  JSON body = serviceBody(JSON{{"clientUUID", *vendor}});
  // An empty password is left out of the body altogether instead of being sent as an empty text.
  if (!password.empty()) body["password"] = password;
  if (!CheckInternet::isConnected()) return;
  const auto session = ServiceSession::onSessionQueue();
  callService(kDeletePath, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::platformDefault(),
              Completion<ServiceOutcome>("AuthorizeForBioLoginVC.handleDeleteOwnerReply",
                                         [weak = weakSelf(this), password, resent](ServiceOutcome outcome) {
                                           // Locking here keeps the screen alive while the handler
                                           // runs on the session's queue; if the screen has
                                           // already gone, the reply is dropped.
                                           if (auto self = weak.lock())
                                             self->handleDeleteOwnerReply(outcome, password, resent);
                                         }),
              session);
}

void AuthorizeForBioLoginVC::handleDeleteOwnerReply(const ServiceOutcome& outcome, const std::string& password,
                                                    bool resent) {
  // On the session's queue: everything the owner sees goes to main. A reply without an integer
  // "error" (no body, an empty or unreadable one, a request that never left) counts as none.
  auto reply = outcome.reply;
  // Copied out of the outcome because the reference is valid only during this call, while the
  // closure below runs later on the main queue.
  auto error = outcome.error;
  auto description = outcome.errorDescription.value_or("");
  onMain(weakSelf(this), [reply, error, description, password, resent](AuthorizeForBioLoginVC& self) {
    // Stopped before the branches, so that each way out below leaves the screen usable.
    hideSpinner(self);
    if (!error) return showServerFailure(self, 0);
    if (*error == 0) {
      // Success closes this screen first and then shows the toast on the settings screen, as a
      // toast on this view would vanish with it. The presenter is again taken before dismiss,
      // while it is still known.
      auto settings = std::dynamic_pointer_cast<SettingsViewController>(self.presentingViewController());
      return self.dismiss(/*animated=*/false, [settings] {
        if (settings)
          makeToast(*settings->view(), localizedText("text.activated.setting.dialog.delete.owner.result"),
                    HRToastConfig{});
      });
    }
    // The service did not accept the password, so the screen stays open for another try. With a
    // remainingCounter of 2 the toast is the error text, then the counter text, " 2 " and the
    // closing text; without an integer counter only the error text is shown.
    if (*error == 3000) {
      std::string text = localizedText("text.activated.setting.dialog.delete.owner.password.error");
      if (auto left = reply ? integerField(*reply, "remainingCounter") : std::nullopt)
        text += localizedText("result.remaing.counter") + " " + std::to_string(*left) + " " +
                localizedText("result.time.to.attemp");
      return makeToast(*self.view(), text, HRToastConfig{});
    }
    // Covers 3208, 3209 and 3210. With resent false, a 3209 logs in again and calls deleteOwner
    // with resent true; if that reply is 3209 as well, this test fails and the service's
    // description is shown below, which is what ends the loop.
    if (*error >= 3208 && *error <= 3210 && !resent) {
      // One fresh login and one resend per tap: a session the service keeps refusing is said so.
      auto screen = std::static_pointer_cast<UIViewController>(self.shared_from_this());
      return LoginHelper::shared()->login(
          screen, password, /*forBiometricSetup=*/false,
          Completion<bool, std::string>("AuthorizeForBioLoginVC.deleteOwner.resend",
                                        [weak = weakSelf(&self), password](bool success, std::string) {
                                          if (!success) return;
                                          onMain(weak, [password](AuthorizeForBioLoginVC& shown) {
                                            // The spinner was stopped when the first reply came
                                            // in, so the second request has to start it again.
                                            showSpinner(shown);
                                            shown.deleteOwner(password, /*resent=*/true);
                                          })();
                                        }));
    }
    makeToast(*self.view(), description, HRToastConfig{});
  })();
}
