#pragma once

#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

struct NSError;
class CustomSwitch;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIButtonContinue_Setting;
class UIButton_Checked;
class UIButton_Switch;
class UIControl;
class UILabelPadding;
class UILabelPadding_Main;
class UILabel_Animated_Insetting;
class UINavigationBar;
class UINavigationItem;
class UIStackView;
class UISwitchControl;

/// The owner's settings: the lock type (no lock at once; PIN, biometrics and face check only
/// after their confirmation screen calls back), biometric login behind a biometric check and the
/// password prompt, the approval switches, and the rows that open the account screens. Made with
/// its plain initialiser and presented over full screen with cross-dissolve; its layout is its
/// interface file. Every value shown comes from the stored settings at set-up. Main thread.
class SettingsViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<CustomUIView> viewLoading;
  std::weak_ptr<CustomUIView> viewReload;
  std::weak_ptr<UILabelPadding_Main> lbl_app_security;
  std::weak_ptr<UILabelPadding_Main> label_transactionSetting;
  /// Layout only.
  std::weak_ptr<UILabelPadding> lbl1;
  std::weak_ptr<UILabelPadding> lbl2;
  std::weak_ptr<UILabelPadding> lbl_name;
  std::weak_ptr<UILabel_Animated_Insetting> lbl_fullname;
  std::weak_ptr<UINavigationBar> navigationBAr;
  std::weak_ptr<UISwitchControl> btn_biometric_login;
  std::weak_ptr<UIButton_Switch> btn_req_matched_verification_code;
  std::weak_ptr<UIButton_Switch> btn_req_pin_or_biometrics;
  std::weak_ptr<UIButton_Switch> btn_switch_approveLater_setting;
  std::weak_ptr<UIButtonContinue_Setting> btn_open_history;
  std::weak_ptr<UIButtonContinue_Setting> btn_change_pin_code;
  std::weak_ptr<UIButtonContinue_Setting> btn_recovery_account;
  std::weak_ptr<UIButtonContinue_Setting> btn_delete_account;
  std::weak_ptr<UIButtonContinue_Setting> btn_manager_certificate;
  std::weak_ptr<UIButtonContinue_Setting> btn_manager_sim;
  std::weak_ptr<UIButtonContinue_Setting> btn_manage_order;
  std::weak_ptr<UIButtonContinue_Setting> btn_logout;
  std::weak_ptr<UIStackView> stackView;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIButton_Checked> btn_app_security_unlock;
  std::weak_ptr<UIButton_Checked> btn_app_security_pin;
  std::weak_ptr<UIButton_Checked> btn_app_security_biometric;
  std::weak_ptr<UIButton_Checked> btn_app_security_identity;
  std::weak_ptr<UIButtonContinue_Setting> btn_changePass;

  void loadView() override;
  /// The set-up; `reloadIfBiometricsUnavailable` runs it again, which attaches no second handler.
  void viewDidLoad() override;

  /// Stores the lock type of `code` (0 "NOLOCK", 1 "PIN", 2 "TOUCHID", 3 "IDENTITY", 4 "NONE")
  /// and marks its row (4 and unknown codes mark the no-lock row). Queued on the main queue.
  void selectLockType(int code);
  /// After a successful face check started from here: stores "IDENTITY" and marks its row.
  /// Queued on the main queue.
  virtual void selectIdentityLock();
  /// The biometric-login switch springs on or off, and "login_with_biometrics" is stored.
  void turnOnBiometricLogin();
  void turnOffBiometricLogin();
  /// Rebuilds the screen when biometrics can no longer be evaluated and the biometric lock row
  /// still shows; the bearer check calls it when it closes over this screen. Queued on main.
  virtual void reloadIfBiometricsUnavailable();

  /// The row of the stored "checkLocked" marked; other rows left as they are.
  void showStoredLockType();
  /// The four rows set from the stored "checkLocked"; "NONE" or another text changes nothing.
  void refreshLockButtons();

  // Actions.
  /// A lock row: the marked one does nothing; no lock is stored at once; PIN and biometrics open
  /// their confirmation, the face check its authentication.
  void handleLockButton(UIButton& sender);
  /// The biometric-login switch: on asks whether to turn it off; off checks biometrics, then
  /// opens the password prompt.
  void biometricLoginSwitchTapped(UIButton& sender);
  /// The biometric-login switch changed by a touch on its row rather than on the switch: put
  /// back, and handled as a tap on the switch.
  void biometricLoginSwitchChanged(UIControl& sender);
  void requireAuthorizationChanged(UIControl& sender);
  void matchedCodeChanged(UIControl& sender);
  void approveLaterChanged(UIControl& sender);
  void changePassHandle(UIButton& sender);
  void openHistoryHandle(UIButton& sender);
  void clicked_changePin(UIButton& sender);
  void recoverAccountAction(UIButton& sender);
  void deleteAccountHandle(UIButton& sender);
  void btn_managerCertificate(UIButton& sender);
  void manage_order_clicked(UIButton& sender);
  void sim_manager_clicked(UIButton& sender);
  void btn_logout_clicked(UIButton& sender);
  void back_click(UIBarButtonItem& sender);

  void openHistory();
  void changePin();
  void recoverAccount();
  void deleteAccount();
  void openCredentialList();
  void openLogout();
  /// The order list, for a touch that ended inside `sender` only; its row is hidden at set-up.
  void openOrders(UIControl& sender);
  /// The SIM list; its row is hidden at set-up.
  void openSimList();
  /// A biometric refusal closes this screen (locked out, not enrolled, not available: with a
  /// toast on the screen below; cancelled: silently); other codes do nothing.
  void showBiometricError(const NSError& error);

 private:
  static void applySwitch(CustomSwitch& toggle, bool on);
  void springBiometricSwitch(bool on);
  void checkBiometricsThen();
  void presentPlain(const std::shared_ptr<UIViewController>& screen, bool fromRight);

  ScopedTimer reloadTimer_;
};
