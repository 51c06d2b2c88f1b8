/*
 * Shows the owner's settings, stores changes to them and opens the account, history, certificate,
 * order and SIM screens. Loading restores the stored states into the rows before it attaches the
 * switch handlers, then hides rows by what the device supports. Choosing no lock is stored at
 * once, while PIN, biometrics and face start a sign-off first; selectLockType and
 * selectIdentityLock store a lock and move the check mark. The biometric login switch follows its
 * stored flag and changes only through springBiometricSwitch. Work posted to the main queue holds
 * the screen weakly, so it does not keep a closed one alive.
 */
#include "KORVANE_PELLIX/account/SettingsViewController.h"

#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"
#include "KORVANE_PELLIX/account/ChangePassword.h"
#include "KORVANE_PELLIX/account/DeleteHandle.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/LocalAuth.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/pkisim/SimList.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/session/LogoutViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

#include <array>

namespace {

// SettingAndHelp::openSettings reads the same key and compares it with the same texts, so key and
// texts must change in both places together.
constexpr char kLockKey[] = "checkLocked";
constexpr char kBiometricLoginKey[] = "login_with_biometrics";
constexpr char kMatchedCodeKey[] = "switch_req_matched_verification_code";
constexpr char kApproveLaterKey[] = "approveLater";

/// The stored text of each lock code, 0 to 4.
constexpr std::array<const char*, 5> kLockTexts = {"NOLOCK", "PIN", "TOUCHID", "IDENTITY", "NONE"};

// The code is an index into kLockTexts, and one out of range stores the last text: 1 gives "PIN",
// 3 gives "IDENTITY", while -1 and 7 both give "NONE".
void saveLockType(int code) {
  // The explicit string matters because `set` also takes a bool: a bare character pointer converts
  // to bool more readily than to a string, and the flag true would be stored instead of the text.
  UserDefaults::standard().set(std::string(kLockTexts[code >= 0 && code < 5 ? code : 4]), kLockKey);
}

// A template because the outlets have different types; an outlet that is not connected is passed
// over.
template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

// Works for row types that carry a `label` member; plain labels are set directly in viewDidLoad.
template <class T>
void setCaption(const std::weak_ptr<T>& row, const char* key) {
  if (auto shown = row.lock()) shown->label->setText(localizedText(key));
}

}  // namespace

void SettingsViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// reloadIfBiometricsUnavailable calls this again on a screen that is already showing, so a step
// added here must bear being repeated.
void SettingsViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The handlers need a shared pointer to the screen as their target. shared_from_this works only
  // once a shared pointer owns the object, so this could not move into the constructor.
  auto self = std::static_pointer_cast<SettingsViewController>(shared_from_this());
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::labelize);
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.settings"));
  setCaption(btn_changePass, "user.password.change.title");
  setCaption(btn_biometric_login, "text.activated.setting.button.login.biometric");
  setCaption(btn_change_pin_code, "button.title.change.pin");
  setCaption(btn_recovery_account, "button.title.recover.account");
  setCaption(btn_delete_account, "text.activated.setting.dialog.delete.owner.title");
  setCaption(btn_open_history, "owner.manage.action.list.button");
  setCaption(btn_manager_certificate, "button.title.manage.cert");
  setCaption(btn_manage_order, "button.title.manage.order");
  setCaption(btn_manager_sim, "prompt.manage.sim");
  setCaption(btn_logout, "button.title.logout");
  if (auto label = lbl_name.lock()) label->setText(localizedText("label.settings.name"));
  if (auto label = lbl_app_security.lock()) label->setText(localizedText("button.title.settings.app.secuity"));
  setCaption(btn_app_security_unlock, "button.title.security.nolock");
  setCaption(btn_app_security_pin, "button.title.security.pin");
  setCaption(btn_app_security_biometric, "button.title.security.biometrics");
  setCaption(btn_app_security_identity, "text.setting.app.security.identity");
  if (auto label = label_transactionSetting.lock()) label->setText(localizedText("button.title.settings.transaction"));
  setCaption(btn_req_pin_or_biometrics, "prompt.require_authorization");
  setCaption(btn_req_matched_verification_code, "button.title.settings.switch.vccode");
  setCaption(btn_switch_approveLater_setting, "button.title.settings.switch.approve.late");

  if (auto order = btn_manage_order.lock())
    order->addTarget(self, &SettingsViewController::manage_order_clicked, UIControlEventTouchUpInside);
  if (auto row = btn_logout.lock()) row->separator->setHidden(true);
  if (auto row = btn_app_security_identity.lock()) row->separator->setHidden(true);
  hideKeyBoard(*this);
  if (auto label = lbl_fullname.lock())
    label->setText(UserDefaults::standard().string("fullname").value_or(std::string()));

  // The stored states first, the handlers after: the set-up's own events reach no handler the
  // first time; on a rebuild they write the same values back.
  auto& defaults = UserDefaults::standard();
  // This state lives in SetupAuthenticator, where requireAuthorizationChanged writes it; the two
  // switches after it are restored from user defaults.
  if (auto row = btn_req_pin_or_biometrics.lock())
    applySwitch(*row->uiCustomSwitch, SetupAuthenticator::shared()->getDeviceFlag(SetupAuthenticator::requireAuth));
  if (auto row = btn_req_matched_verification_code.lock())
    applySwitch(*row->uiCustomSwitch, defaults.boolValue(kMatchedCodeKey));
  if (auto row = btn_switch_approveLater_setting.lock())
    applySwitch(*row->uiCustomSwitch, defaults.boolValue(kApproveLaterKey));
  // The row shows only if biometrics can be used at this moment. If that ends while the screen is
  // open, reloadIfBiometricsUnavailable runs this method again to hide it.
  setHidden(btn_app_security_biometric, !LocalAuth::shared()->canEvaluateBiometrics());
  if (auto row = btn_req_pin_or_biometrics.lock())
    row->uiCustomSwitch->addTarget(self, &SettingsViewController::requireAuthorizationChanged,
                                   UIControlEventValueChanged);
  if (auto row = btn_req_matched_verification_code.lock())
    row->uiCustomSwitch->addTarget(self, &SettingsViewController::matchedCodeChanged, UIControlEventValueChanged);
  if (auto row = btn_switch_approveLater_setting.lock())
    row->uiCustomSwitch->addTarget(self, &SettingsViewController::approveLaterChanged, UIControlEventValueChanged);

  showStoredLockType();

  // Two events lead to biometric login: a tap on the surrounding control goes to
  // biometricLoginSwitchTapped, and a change of the inner switch goes to
  // biometricLoginSwitchChanged.
  if (auto row = btn_biometric_login.lock()) {
    row->switchControl->setUserInteractionEnabled(true);
    row->switchControl->addTarget(self, &SettingsViewController::biometricLoginSwitchTapped,
                                  UIControlEventTouchUpInside);
    // On a rebuild the change handler is already attached, but the value set here equals the
    // stored one, so the handler returns without starting a check.
    applySwitch(*row->switchControl->uiCustomSwitch, defaults.boolValue(kBiometricLoginKey));
    row->switchControl->uiCustomSwitch->addTarget(self, &SettingsViewController::biometricLoginSwitchChanged,
                                                  UIControlEventValueChanged);
    row->setHidden(false);
  }
  setHidden(btn_manage_order, true);
  setHidden(btn_manager_sim, true);
  if (auto row = btn_req_pin_or_biometrics.lock()) {
    // Shown, not changed here.
    row->isEnabled = false;
    row->setUserInteractionEnabled(false);
  }
  setHidden(btn_delete_account, true);
  setHidden(btn_app_security_identity, !Navexv2::shared()->supportsFaceCheck());
  setHidden(btn_changePass, true);
}

// Puts a switch into a state at once, with no movement: the state is drawn, the animation flag
// cleared and the finishing step run directly. springBiometricSwitch runs that same step when its
// animation ends.
void SettingsViewController::applySwitch(CustomSwitch& toggle, bool on) {
  toggle.isOn = on;
  toggle.updateStateAppearance();
  toggle.isAnimating = false;
  toggle.finishToggleAnimation();
}

// Only sets a check mark and never clears one; refreshLockButtons does both. A missing value or
// "NONE" matches no row, so nothing is checked here.
void SettingsViewController::showStoredLockType() {
  const std::string stored = UserDefaults::standard().string(kLockKey).value_or("");
  const std::pair<const char*, std::weak_ptr<UIButton_Checked>> rows[] = {{"NOLOCK", btn_app_security_unlock},
                                                                          {"PIN", btn_app_security_pin},
                                                                          {"TOUCHID", btn_app_security_biometric},
                                                                          {"IDENTITY", btn_app_security_identity}};
  for (const auto& [text, weak] : rows)
    if (stored == text)
      if (auto row = weak.lock()) row->setChecked(true);
}

// A first pass finds out whether the stored text belongs to a row, and only then does a second
// pass set the marks. With "TOUCHID" stored, the biometric row is checked and the other three are
// cleared; with "NONE" the marks stay as they are.
void SettingsViewController::refreshLockButtons() {
  const std::string stored = UserDefaults::standard().string(kLockKey).value_or("");
  const std::pair<const char*, std::weak_ptr<UIButton_Checked>> rows[] = {{"NOLOCK", btn_app_security_unlock},
                                                                          {"PIN", btn_app_security_pin},
                                                                          {"TOUCHID", btn_app_security_biometric},
                                                                          {"IDENTITY", btn_app_security_identity}};
  bool known = false;
  for (const auto& [text, weak] : rows) known = known || stored == text;
  if (!known) return;
  for (const auto& [text, weak] : rows)
    if (auto row = weak.lock()) row->setChecked(stored == text);
}

// Stores a lock type and shows it as the one chosen. Code 2, for example, stores "TOUCHID", checks
// the biometric row and clears the other three.
void SettingsViewController::selectLockType(int code) {
  // onMain only wraps the block and the weak reference in a callable; the empty parentheses at the
  // end call it. Without them nothing would run.
  onMain(weakSelf(this), [code](SettingsViewController& self) {
    const std::weak_ptr<UIButton_Checked> chosen = code == 1   ? self.btn_app_security_pin
                                                   : code == 2 ? self.btn_app_security_biometric
                                                   : code == 3 ? self.btn_app_security_identity
                                                               : self.btn_app_security_unlock;
    saveLockType(code);
    // Comparing the rows with the chosen one sets one mark and clears the others in the same pass,
    // so two locks cannot stay checked together.
    for (const auto& weak : {self.btn_app_security_unlock, self.btn_app_security_pin, self.btn_app_security_biometric,
                             self.btn_app_security_identity})
      if (auto row = weak.lock()) row->setChecked(row == chosen.lock());
  })();
}

void SettingsViewController::selectIdentityLock() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    if (auto row = self.btn_app_security_identity.lock()) row->setChecked(true);
    // The save must come before the refresh, which reads the stored text back: in the other order
    // the mark would return to the earlier lock. 3 is the place of "IDENTITY" in kLockTexts.
    saveLockType(3);
    self.refreshLockButtons();
  })();
}

// A tap on the row already checked is ignored, so it starts no second sign-off. No lock is stored
// straight away; for the other three this method only opens the sign-off and leaves both the
// stored type and the marks alone.
void SettingsViewController::handleLockButton(UIButton& sender) {
  auto* row = dynamic_cast<UIButton_Checked*>(&sender);
  if (!row || row->isChecked()) return;
  // Which row was tapped is worked out here and passed on as plain flags, so that the posted block
  // does not hold on to `sender`. A row that is not connected gives null, which never equals the
  // tapped row.
  const bool noLock = row == btn_app_security_unlock.lock().get();
  const bool pin = row == btn_app_security_pin.lock().get();
  const bool biometrics = row == btn_app_security_biometric.lock().get();
  const bool face = row == btn_app_security_identity.lock().get();
  onMain(weakSelf(this), [noLock, pin, biometrics, face](SettingsViewController& self) {
    if (noLock) return self.selectLockType(0);
    if (pin || biometrics) {
      presentSignOffScreen(self, pin ? SignOffScreenType::SecurityNoneAPI : SignOffScreenType::TouchConfirm,
                           OperationKey::setupUnlock, SignOffTransition::none);
      return;
    }
    if (face) authenticateByIdentity(self, /*isGenerateToken=*/false);
  })();
}

// The switch's present state decides the direction: on asks for confirmation before turning off,
// off starts the biometric check. The switch itself is not moved here, so it keeps showing the
// stored state until the outcome is known.
void SettingsViewController::biometricLoginSwitchTapped(UIButton& sender) {
  auto* control = dynamic_cast<SwitchControl*>(&sender);
  if (!control) return log("sender is not switch control", LogLevel::error);
  if (control->uiCustomSwitch->isOn) {
    return showConfirmAlert(*this, "", localizedText("text.alert.biometric.login.message"),
                            [weak = weakSelf(this)] { onMain(weak, &SettingsViewController::turnOffBiometricLogin)(); },
                            {});
  }
  checkBiometricsThen();
}

void SettingsViewController::biometricLoginSwitchChanged(UIControl& sender) {
  auto* toggle = dynamic_cast<CustomSwitch*>(&sender);
  auto row = btn_biometric_login.lock();
  if (!toggle || !row) return;
  const bool stored = UserDefaults::standard().boolValue(kBiometricLoginKey);
  // Equality means there is nothing to decide. It also stops a loop: if putting the switch back
  // below raises this event again, the values match and the handler returns.
  if (toggle->isOn == stored) return;
  // Mended: a touch on the row's text flips its switch by itself; biometric login changes only
  // after its checks, so the switch goes back and the tap counts as one on the switch.
  toggle->isOn = stored;
  toggle->updateStateAppearance();
  // This has to follow the reset, because the tap handler reads the switch. With false stored, a
  // touch flips it to true; put back to false, it leads to the biometric check, whereas left at
  // true it would ask about turning the login off.
  biometricLoginSwitchTapped(*row->switchControl);
}

// Works in two stages: first whether biometrics can be used at all, then the system's prompt.
// Success only presents AuthorizeForBioLoginVC; the stored flag is not touched here.
void SettingsViewController::checkBiometricsThen() {
  auto context = LAContext::make();
  std::optional<NSError> error;
  if (!context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &error)) {
    if (error) onMain(weakSelf(this), &SettingsViewController::showBiometricError)(*error);
    return log("Biometrics Not available", LogLevel::error);
  }
  context->setLocalizedFallbackTitle(" ");
  // The reason is a single space because LocalAuthentication does not accept an empty one.
  // Capturing `context` keeps it alive until the reply, as releasing it would end the evaluation.
  // The reply comes on a private queue, so anything that touches views goes through onMain.
  context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, " ",
                          [weak = weakSelf(this), context](bool success, std::optional<NSError> failure) {
                            if (!success && failure)
                              onMain(weak, &SettingsViewController::showBiometricError)(*failure);
                            if (!success) return;
                            onMain(weak, [](SettingsViewController& self) {
                              auto prompt = UIViewController::make<AuthorizeForBioLoginVC>();
                              // Set before the presentation, so the prompt already has the value
                              // when its view loads.
                              prompt->isDeleteAccount = false;
                              presentOverFullScreen(self, prompt);
                            })();
                          });
}

// Sorts failures into three groups. Lockout, no enrolment and no availability close the settings
// screen and show their message on the screen beneath. A cancel by the user closes it without a
// message. Other codes, such as a failed match, leave it open, and an error without a
// LocalAuthentication code is ignored.
void SettingsViewController::showBiometricError(const NSError& error) {
  auto code = laErrorCode(error);
  if (!code) return;
  const char* key = *code == LAError::biometryLockout        ? "alert.biometrics.error.lockedOut"
                    : *code == LAError::biometryNotEnrolled  ? "alert.biometrics.error.notEnroll"
                    : *code == LAError::biometryNotAvailable ? "alert.biometrics.error.notAvailabel"
                                                             : nullptr;
  if (!key && *code != LAError::userCancel) return;
  // Taken before the dismissal, because afterwards this screen no longer has a presenter. The
  // message goes there since this screen's own view is about to disappear.
  auto presenter = presentingViewController();
  dismiss(/*animated=*/false, [presenter, key] {
    if (presenter && key) makeToast(*presenter->view(), localizedText(key), HRToastConfig{});
  });
}

// The one place in this class that changes the stored biometric login flag, moving the switch
// along with it.
void SettingsViewController::springBiometricSwitch(bool on) {
  auto row = btn_biometric_login.lock();
  if (row) {
    // The animation blocks hold the switch weakly, so they do not keep it alive if the screen
    // closes while it is still moving.
    std::weak_ptr<CustomSwitch> weakToggle = row->switchControl->uiCustomSwitch;
    auto& toggle = *row->switchControl->uiCustomSwitch;
    toggle.isOn = on;
    toggle.isAnimating = true;
    // A damping of 0.7 is below 1, so the knob swings slightly past its end before it settles.
    // Beginning from the current state lets a second change start from where the first one has got
    // to on screen.
    UIView::animateWithSpring(
        toggle.animationDuration, 0, 0.7, 0.5,
        UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState |
            UIViewAnimationOptionCurveEaseOut,
        [weakToggle] {
          if (auto shown = weakToggle.lock()) shown->updateStateAppearance();
        },
        [weakToggle](bool) {
          if (auto shown = weakToggle.lock()) shown->finishToggleAnimation();
        });
  }
  // Outside the check for the row, so the choice is stored even when there is no row to animate.
  UserDefaults::standard().set(on, kBiometricLoginKey);
}

void SettingsViewController::turnOnBiometricLogin() { springBiometricSwitch(true); }

void SettingsViewController::turnOffBiometricLogin() { springBiometricSwitch(false); }

void SettingsViewController::requireAuthorizationChanged(UIControl& sender) {
  auto* toggle = dynamic_cast<CustomSwitch*>(&sender);
  if (!toggle) return;
  // Read now, since the block runs later on the main queue and should not depend on the control
  // still being there.
  const bool on = toggle->isOn;
  DispatchQueue::main().async(
      [on] { SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, on); });
}

void SettingsViewController::matchedCodeChanged(UIControl& sender) {
  if (auto* toggle = dynamic_cast<CustomSwitch*>(&sender)) UserDefaults::standard().set(toggle->isOn, kMatchedCodeKey);
}

void SettingsViewController::approveLaterChanged(UIControl& sender) {
  if (auto* toggle = dynamic_cast<CustomSwitch*>(&sender)) UserDefaults::standard().set(toggle->isOn, kApproveLaterKey);
}

// The transition from the right has to be set up before the presentation; with `fromRight` false
// only the full-screen presentation takes place.
void SettingsViewController::presentPlain(const std::shared_ptr<UIViewController>& screen, bool fromRight) {
  if (fromRight) animateTransitionFromRight(*this);
  presentOverFullScreen(*this, screen);
}

void SettingsViewController::changePassHandle(UIButton&) {
  presentPlain(UIViewController::make<ChangePassword>(), /*fromRight=*/false);
}

void SettingsViewController::openHistoryHandle(UIButton&) { openHistory(); }

void SettingsViewController::openHistory() {
  presentPlain(UIViewController::make<OwnerHistoryController>(), /*fromRight=*/false);
}

void SettingsViewController::clicked_changePin(UIButton&) { changePin(); }

// Uses the same screen type as choosing the PIN lock in handleLockButton; the operation key is
// what marks this sign-off as a change of PIN.
void SettingsViewController::changePin() {
  presentSignOffScreen(*this, SignOffScreenType::SecurityNoneAPI, OperationKey::change_pin);
}

void SettingsViewController::recoverAccountAction(UIButton&) { recoverAccount(); }

void SettingsViewController::recoverAccount() {
  auto& defaults = UserDefaults::standard();
  // Written before the login screen is made, so the language is already in place when that screen
  // loads. "en_lang" is kept, and anything else, including a missing value, becomes "vi_lang".
  defaults.set(std::string(defaults.string("lang").value_or("") == "en_lang" ? "en_lang" : "vi_lang"), "lang_current");
  presentPlain(UIViewController::makeWithNib<CheckLoginController>("CheckLoginView"), /*fromRight=*/true);
}

void SettingsViewController::deleteAccountHandle(UIButton&) { deleteAccount(); }

void SettingsViewController::deleteAccount() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    DeleteHandle::shared()->showDeleteOwnerAlert(std::static_pointer_cast<UIViewController>(self.shared_from_this()));
  })();
}

void SettingsViewController::btn_managerCertificate(UIButton&) { openCredentialList(); }

// The connection is checked inside the posted block, right before presenting, so the answer is
// current and the offline notice is shown from the main queue too.
void SettingsViewController::openCredentialList() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    if (!CheckInternet::isConnected()) return showNoInternet(self);
    self.presentPlain(UIViewController::make<CertListController>(), /*fromRight=*/true);
  })();
}

void SettingsViewController::manage_order_clicked(UIButton& sender) { openOrders(sender); }

// Opens only if the control reports the touch as inside its bounds, so a call made without a touch
// on it does nothing.
void SettingsViewController::openOrders(UIControl& sender) {
  if (!sender.isTouchInside()) return;
  presentPlain(UIViewController::make<OrderListViewController>(), /*fromRight=*/true);
}

void SettingsViewController::sim_manager_clicked(UIButton&) { openSimList(); }

// Opens without the connection check that openCredentialList makes; openLogout does the same.
void SettingsViewController::openSimList() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    self.presentPlain(UIViewController::make<SimList>(), /*fromRight=*/true);
  })();
}

void SettingsViewController::btn_logout_clicked(UIButton&) { openLogout(); }

void SettingsViewController::openLogout() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    self.presentPlain(UIViewController::make<LogoutViewController>(), /*fromRight=*/true);
  })();
}

void SettingsViewController::back_click(UIBarButtonItem&) { dismissFromLeft(*this); }

// Meant for biometrics becoming unusable while the screen is open. The rebuild in viewDidLoad
// hides the biometric row, so a later call stops at the hidden-row check and the screen is not
// rebuilt again.
void SettingsViewController::reloadIfBiometricsUnavailable() {
  onMain(weakSelf(this), [](SettingsViewController& self) {
    if (LocalAuth::shared()->canEvaluateBiometrics()) return;
    auto row = self.btn_app_security_biometric.lock();
    if (!row || row->isHidden()) return;
    auto overlay = self.viewReload.lock();
    // `viewReload` is out of sight while the rows are rebuilt and comes back 0.2 seconds later
    // through the one-shot timer; without that timer it would stay hidden.
    if (overlay) overlay->setHidden(true);
    self.viewDidLoad();
    self.reloadTimer_.schedule(0.2, /*repeats=*/false, weakSelf(&self), [](SettingsViewController& shown) {
      if (auto view = shown.viewReload.lock()) view->setHidden(false);
    });
  })();
}
