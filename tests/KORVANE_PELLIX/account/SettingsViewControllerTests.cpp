/*
 * Checks the settings screen: the lock rows, the biometric login switch, rows that depend on the
 * device, and the deletion of the owner. SettingsTest opens the screen over an opener and keeps it
 * in settings, which its helpers use, so openSettings() has to come first. Biometric answers are
 * queued, and device states set, before the touch that needs them. Tests compare what the rows
 * show with what UserDefaults holds, since a change may be shown or stored only after a sign-off
 * or a password. DeletionTest builds on the same helpers and starts every test at the deletion's
 * password prompt.
 */
#include "KORVANE_PELLIX/account/SettingsViewController.h"

#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"
#include "KORVANE_PELLIX/account/DeleteHandle.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "platform/localauthentication/LAContext.h"
#include "service/Database.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

namespace {

using standin::FaultAction;
using Outcome = LocalAuthenticationStandIn::Outcome;

std::shared_ptr<LocalAuthenticationStandIn> biometrics() { return LocalAuthenticationStandIn::shared(); }

// A lock that was never stored reads as an empty text, which differs from the stored value NOLOCK.
std::string storedLock() { return UserDefaults::standard().string("checkLocked").value_or(""); }

class SettingsTest : public AccountTest {
 protected:
  // Replaces the screen held in settings, so a test that opens it twice closes the first one
  // before this call.
  std::shared_ptr<SettingsViewController> openSettings() {
    settings = open(UIViewController::make<SettingsViewController>());
    return settings;
  }

  void closeSettings() {
    settings->dismiss(false);
    harness.driver().runUntilIdle();
  }

  /// Which of the four lock rows are checked, in the order no lock, PIN, biometrics, face.
  std::vector<bool> checkedRows() const {
    // A row that no longer exists is left out, so the list becomes shorter than four and the
    // comparison fails instead of touching a dead view.
    std::vector<bool> out;
    for (const auto& row : {settings->btn_app_security_unlock, settings->btn_app_security_pin,
                            settings->btn_app_security_biometric, settings->btn_app_security_identity})
      if (auto shown = row.lock()) out.push_back(shown->isChecked());
    return out;
  }

  void tapBiometricLoginSwitch() {
    // Aims at the switch inside the row and not at the row itself, because a touch on the row's
    // text is a case of its own.
    ASSERT_TRUE(harness.driver().tap(settings->btn_biometric_login.lock()->switchControl))
        << harness.driver().dumpViews();
  }

  /// The alert on top, once it has come in, answered with the action of `key`.
  bool answerAlert(const char* key) {
    // The first second lets the alert finish coming in, and the second one lets it leave and its
    // action take effect. The result is false when no such action was there to tap.
    harness.advance(1);
    const bool tapped = harness.driver().tapAlertAction(localizedText(key));
    harness.advance(1);
    return tapped;
  }

  bool biometricLoginShownOn() const {
    // Reads what the switch shows. The stored setting is a separate value, and tests check both,
    // because the switch must not run ahead of a confirmation.
    return settings->btn_biometric_login.lock()->switchControl->uiCustomSwitch->isOn;
  }

  // Gives null while no such prompt is up, so it serves both for reaching the prompt and as a
  // condition to wait on.
  std::shared_ptr<AuthorizeForBioLoginVC> prompt() { return presentedBy<AuthorizeForBioLoginVC>(*settings); }

  /// The prompt's password typed, editing ended, continue tapped; waits for the login's answer.
  void confirmPassword(const std::string& password) {
    auto field = std::dynamic_pointer_cast<UITextField>(harness.driver().findIdentifier("txt_password"));
    ASSERT_TRUE(field && harness.driver().tap(field));
    // Removes what an earlier call typed; without this a second password would be appended to the
    // first.
    ASSERT_TRUE(harness.driver().backspace(static_cast<int>(field->text().size())));
    ASSERT_TRUE(harness.driver().type(password));
    harness.driver().pressReturn();
    // Counted before the tap, because the request may already be out by the time the tap returns.
    const size_t logins = sent("/login");
    ASSERT_TRUE(tapIdentifier("btn_continue")) << harness.driver().dumpViews();
    ASSERT_TRUE(waitUntil([&] { return sent("/login") > logins; }));
    // The request being sent does not mean its answer was handled. The spinner's going, or the
    // screen's, marks that point.
    harness.driver().runUntil([&] {
      auto top = harness.driver().topViewController();
      return !top || !top->view()->viewWithTag(kSpinnerOverlayTag);
    });
    harness.driver().runUntilIdle();
  }

  std::shared_ptr<SettingsViewController> settings;
};

TEST_F(SettingsTest, OnlyNoLockIsStoredAtOnceAndTheMarkedRowDoesNothing) {
  // Stored before the screen opens, since the rows take their marks from the stored lock at
  // set-up.
  UserDefaults::standard().set("PIN", "checkLocked");
  openSettings();
  EXPECT_EQ(checkedRows(), (std::vector<bool>{false, true, false, false}));
  ASSERT_TRUE(tapIdentifier("btn_app_security_pin"));
  EXPECT_FALSE(settings->presentedViewController()) << "the marked row asks for nothing";

  // Giving up the lock asks for no sign-off: the value is stored and the mark moves within the
  // same tap.
  ASSERT_TRUE(tapIdentifier("btn_app_security_unlock"));
  EXPECT_EQ(storedLock(), "NOLOCK");
  EXPECT_EQ(checkedRows(), (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(settings->presentedViewController());

  // A stored text the screen does not know marks no row.
  closeSettings();
  for (const char* unknown : {"NONE", "FACE"}) {
    UserDefaults::standard().set(unknown, "checkLocked");
    openSettings();
    EXPECT_EQ(checkedRows(), (std::vector<bool>{false, false, false, false})) << unknown;
    closeSettings();
  }
}

TEST_F(SettingsTest, PinAndBiometricsAreStoredOnlyAfterTheirSignOff) {
  openSettings();
  ASSERT_TRUE(tapIdentifier("btn_app_security_pin"));
  auto pin = presentedBy<SecurityNoneAPI>(*settings);
  ASSERT_TRUE(pin) << harness.driver().dumpControllers();
  EXPECT_EQ(pin->typeSercurity, "setupUnlock");
  // Leaving the sign-off has to change neither the stored lock nor the marked row, so the choice
  // is not taken over in advance.
  pin->dismiss(false);  // the owner gives up
  harness.driver().runUntilIdle();
  EXPECT_EQ(storedLock(), "NOLOCK");
  EXPECT_EQ(checkedRows(), (std::vector<bool>{true, false, false, false}));

  ASSERT_TRUE(tapIdentifier("btn_app_security_pin"));
  enterDigits(harness, kPin);
  // The digits are checked asynchronously, so the stored value is what tells that the sign-off
  // went through.
  ASSERT_TRUE(waitUntil([&] { return storedLock() == "PIN"; }));
  EXPECT_FALSE(settings->presentedViewController());
  EXPECT_EQ(checkedRows(), (std::vector<bool>{false, true, false, false}));

  // An outcome without an error is a success. It is queued first because the tap may ask for the
  // biometric answer at once.
  biometrics()->enqueue(Outcome{});
  ASSERT_TRUE(tapIdentifier("btn_app_security_biometric"));
  // With the answer already queued, this screen may have come and gone before the tap returns, so
  // its purpose is checked only while it is still up. The stored lock below is the firm proof.
  if (auto touch = presentedBy<TouchConfirm>(*settings)) {
    EXPECT_EQ(touch->typeSercurity, "setupUnlock");
  }
  ASSERT_TRUE(waitUntil([&] { return storedLock() == "TOUCHID"; }));
  EXPECT_EQ(checkedRows(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(SettingsTest, TheBiometricAndFaceRowsShowOnlyWhereTheDeviceCanUseThem) {
  openSettings();
  EXPECT_FALSE(settings->btn_app_security_biometric.lock()->isHidden());
  EXPECT_TRUE(settings->btn_app_security_identity.lock()->isHidden()) << "no face support recorded";
  // Rows that are hidden at set-up, whatever is stored.
  for (const auto& row :
       {settings->btn_delete_account, settings->btn_changePass, settings->btn_manage_order, settings->btn_manager_sim})
    EXPECT_TRUE(row.lock()->isHidden());
  closeSettings();

  auto face = Navexv2::shared();
  // Face support is recorded under a key made of the device's identifier, a dash and the support
  // key. It has to be stored before the screen opens.
  UserDefaults::standard().set(true, face->uuidDevice + "-" + face->supportKey);
  auto state = biometrics()->state();
  // With no enrolled biometrics the fingerprint row goes while the face row appears, which shows
  // that the two depend on separate conditions.
  state.biometryEnrolled = false;
  biometrics()->setState(state);
  openSettings();
  EXPECT_TRUE(settings->btn_app_security_biometric.lock()->isHidden());
  EXPECT_FALSE(settings->btn_app_security_identity.lock()->isHidden());
}

TEST_F(SettingsTest, ABiometricRefusalClosesTheScreenAndSaysWhyBelow) {
  // One way the biometric check can fail. A case without an answer expects the refusal to come
  // from the device's state, before any prompt is shown.
  struct Case {
    const char* name;
    std::function<void(LocalAuthenticationStandIn::State&)> device;
    std::optional<LAError> answer;  // at the prompt, when there is one
    const char* toast;              // on the opener, "" for none
  };
  const Case cases[] = {
      {"locked out", [](auto& s) { s.lockedOut = true; }, std::nullopt, "alert.biometrics.error.lockedOut"},
      {"not enrolled", [](auto& s) { s.biometryEnrolled = false; }, std::nullopt, "alert.biometrics.error.notEnroll"},
      {"not available", [](auto& s) { s.biometryAvailable = false; }, std::nullopt,
       "alert.biometrics.error.notAvailabel"},
      {"cancelled", [](auto&) {}, LAError::userCancel, ""},
  };
  // Kept from before the loop so that every case changes a fresh copy and no case inherits the
  // previous one's fault.
  const auto usual = biometrics()->state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = usual;
    c.device(state);
    biometrics()->setState(state);
    // Queued only when a prompt is expected, as an unused answer would stay behind for a later
    // prompt.
    if (c.answer) biometrics()->enqueue(Outcome{c.answer});
    openSettings();
    tapBiometricLoginSwitch();
    ASSERT_TRUE(waitUntil([&] { return !opener->presentedViewController(); })) << harness.driver().dumpControllers();
    // The settings screen has closed by now, so the words appear on its opener. A cancel by the
    // owner closes it too but says nothing.
    EXPECT_EQ(toastOn(*opener).value_or(""), *c.toast ? localizedText(c.toast) : "");
    EXPECT_FALSE(UserDefaults::standard().boolValue("login_with_biometrics"));
    harness.advance(4);  // the toast goes
  }
}

TEST_F(SettingsTest, BiometricLoginTurnsOnAfterTheRightPasswordAndOffAfterAConfirmation) {
  openSettings();
  biometrics()->enqueue(Outcome{});
  tapBiometricLoginSwitch();
  ASSERT_TRUE(waitUntil([&] { return prompt() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_FALSE(prompt()->isDeleteAccount);
  EXPECT_EQ(biometrics()->evaluations().back().localizedReason, " ");
  EXPECT_FALSE(biometricLoginShownOn()) << "only the password turns it on";

  // The biometric check alone stores nothing. After a wrong password the prompt stays, which lets
  // the next call type again in the same field.
  confirmPassword("Not-The-Passw0rd");
  EXPECT_TRUE(prompt()) << "a wrong password keeps the prompt";
  EXPECT_FALSE(UserDefaults::standard().boolValue("login_with_biometrics"));

  confirmPassword(AppHarness::ownerPassword);
  ASSERT_TRUE(waitUntil([&] { return !prompt(); }));
  harness.advance(1);  // the spring
  EXPECT_TRUE(biometricLoginShownOn());
  EXPECT_TRUE(UserDefaults::standard().boolValue("login_with_biometrics"));

  // Off asks first, also from a touch on the row's text, which flips nothing by itself; cancel
  // keeps it on.
  ASSERT_TRUE(harness.driver().tap(settings->btn_biometric_login.lock()->label));
  harness.advance(1);
  EXPECT_TRUE(biometricLoginShownOn());
  ASSERT_TRUE(answerAlert("text.alert.controller.cancel"));
  // Cancels a second time, now starting from the switch itself, so both ways into the question are
  // shown to leave the setting on.
  tapBiometricLoginSwitch();
  ASSERT_TRUE(answerAlert("text.alert.controller.cancel"));
  EXPECT_TRUE(UserDefaults::standard().boolValue("login_with_biometrics"));
  tapBiometricLoginSwitch();
  ASSERT_TRUE(answerAlert("text.alert.controller.ok"));
  EXPECT_FALSE(biometricLoginShownOn());
  EXPECT_FALSE(UserDefaults::standard().boolValue("login_with_biometrics"));
}

TEST_F(SettingsTest, BiometricsThatVanishRebuildTheScreenWithoutTheRowOrASecondHandler) {
  // Stored as true so that the test can tell whether the rebuild resets the switch or writes
  // another value back.
  UserDefaults::standard().set(true, "approveLater");
  openSettings();
  settings->reloadIfBiometricsUnavailable();  // biometrics still usable: nothing to rebuild
  harness.driver().runUntilIdle();
  EXPECT_FALSE(settings->btn_app_security_biometric.lock()->isHidden());

  auto state = biometrics()->state();
  state.biometryAvailable = false;
  biometrics()->setState(state);
  settings->reloadIfBiometricsUnavailable();
  harness.driver().runUntilIdle();
  EXPECT_TRUE(settings->btn_app_security_biometric.lock()->isHidden());
  EXPECT_TRUE(settings->viewReload.lock()->isHidden()) << "while it rebuilds";
  // The view is hidden while it rebuilds and comes back on a timer, so the clock has to move
  // before it shows again.
  harness.advance(0.3);
  EXPECT_FALSE(settings->viewReload.lock()->isHidden());

  auto later = settings->btn_switch_approveLater_setting.lock()->uiCustomSwitch;
  // The rebuild sets the same switches up again. A handler added twice would run twice per touch,
  // so exactly one action is expected on each control.
  EXPECT_EQ(later->actions(settings.get(), UIControlEventValueChanged).size(), 1u);
  EXPECT_EQ(
      settings->btn_biometric_login.lock()->switchControl->actions(settings.get(), UIControlEventTouchUpInside).size(),
      1u);
  EXPECT_TRUE(later->isOn);
  EXPECT_TRUE(UserDefaults::standard().boolValue("approveLater")) << "written back unchanged";
  // The switch rows still store what the owner turns.
  ASSERT_TRUE(harness.driver().tap(later));
  harness.advance(1);
  EXPECT_FALSE(UserDefaults::standard().boolValue("approveLater"));
}

TEST_F(SettingsTest, RecoveryRemembersTheLanguageAndTheCredentialListNeedsTheNetwork) {
  // With no language stored, recovery has to fall back to Vietnamese for the value it remembers,
  // which is what makes vi_lang the expected text.
  UserDefaults::standard().removeObject("lang");
  openSettings();
  ASSERT_TRUE(tapIdentifier("btn_recovery_account"));
  EXPECT_EQ(UserDefaults::standard().string("lang_current"), "vi_lang");
  EXPECT_EQ(settings->presentedViewController()->className(), "CheckLoginController");
  settings->presentedViewController()->dismiss(false);
  harness.driver().runUntilIdle();

  // The network goes only after the recovery part, so the missing screen below is due to the
  // connection alone.
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  ASSERT_TRUE(tapIdentifier("btn_manager_certificate"));
  EXPECT_FALSE(settings->presentedViewController());
  EXPECT_EQ(toastOn(*settings), localizedText("result.interet.not.available"));
}

TEST_F(SettingsTest, TheOrderRowOnceShownOpensTheOrderListOnATouchInsideOnly) {
  openSettings();
  auto row = settings->btn_manage_order.lock();
  ASSERT_TRUE(row && row->isHidden());
  // The screen hides this row at set-up, so the test reveals it by hand to reach its touch
  // handling.
  row->setHidden(false);
  harness.driver().runUntilIdle();
  // An action sent without a finger on the row opens nothing.
  row->sendActions(UIControlEventTouchUpInside);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(settings->presentedViewController());

  ASSERT_TRUE(harness.driver().tap(row)) << harness.driver().dumpViews();
  auto orders = presentedBy<OrderListViewController>(*settings);
  ASSERT_TRUE(orders);
  EXPECT_EQ(orders->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
  EXPECT_EQ(orders->modalTransitionStyle(), UIModalTransitionStyle::crossDissolve);
  EXPECT_TRUE(waitUntil([&] {
    // The count has to be exactly one, so a list that loads twice fails here even though its empty
    // message shows.
    return sent("/orders/list") == 1 && harness.driver().findShowing(localizedText("label.order.empty"));
  })) << harness.driver().dumpViews();
}

// Begins each test with the warning accepted and the deletion prompt open, so the tests differ
// only in the password and in what the service answers.
class DeletionTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    openSettings();
    // Started through the handler directly, because the settings screen hides its deletion row.
    DeleteHandle::shared()->showDeleteOwnerAlert(settings);
    ASSERT_TRUE(answerAlert("text.register.prompt.sendcapture.ok"));
    ASSERT_TRUE(waitUntil([&] { return prompt() != nullptr; })) << harness.driver().dumpControllers();
    // Deletion and biometric login share one prompt class, and this flag is what tells them apart.
    ASSERT_TRUE(prompt()->isDeleteAccount);
  }

  std::string ownerState() {
    // A deleted owner keeps its row and only changes state, so DELETED and ACTIVE are both read
    // from here. An empty text means that there is no such owner.
    auto rows = harness.service().database().query("SELECT state FROM owners WHERE username = ?", {seed.username});
    return rows.empty() ? "" : standin::textOf(rows[0][0]).value_or("");
  }

  /// The deletion's own refusal: the attempts follow the words directly.
  std::string passwordErrorText(std::optional<int> left) {
    std::string text = localizedText("text.activated.setting.dialog.delete.owner.password.error");
    // With 2 attempts left the counter's words, the 2 and the closing words come straight after
    // the message, with no space before them. Without a count the message stands alone.
    if (left)
      text += localizedText("result.remaing.counter") + " " + std::to_string(*left) + " " +
              localizedText("result.time.to.attemp");
    return text;
  }
};

TEST_F(DeletionTest, AWrongPasswordStopsAtTheLoginWithTheDeletionWords) {
  EXPECT_EQ(prompt()->lbl_message.lock()->text(),
            localizedText("text.activated.setting.dialog.delete.owner.message") +
                localizedText("text.activated.setting.dialog.delete.owner.message.password"));
  confirmPassword("Not-The-Passw0rd");
  // The prompt logs in before it asks for the deletion, so a wrong password is caught there: four
  // attempts are left after this first miss, and no deletion request goes out.
  EXPECT_EQ(toastOn(*prompt()),
            remainingAttemptsText(localizedText("text.activated.setting.dialog.delete.owner.password.error"), 4));
  EXPECT_EQ(sent("/owners/delete"), 0u);
  EXPECT_EQ(ownerState(), "ACTIVE");
}

TEST_F(DeletionTest, ARefusedPasswordShowsTheAttemptsOnlyWhenTheServiceCountsThem) {
  for (std::optional<int> left : {std::optional<int>(2), std::optional<int>()}) {
    SCOPED_TRACE(left ? "with a count" : "without");
    // With a count the refusal carries remainingCounter; without one the object is empty, and the
    // words about attempts have to be left out.
    JSON extra = left ? JSON{{"remainingCounter", *left}} : JSON::object();
    fault("/owners/delete", FaultAction::reply(3000, "Wrong password", extra));
    // The password is the right one, so the login passes and the refusal comes from the deletion
    // request itself.
    confirmPassword(AppHarness::ownerPassword);
    ASSERT_TRUE(waitUntil([&] { return toastOn(*prompt()).has_value(); }));
    EXPECT_EQ(toastOn(*prompt()), passwordErrorText(left));
    // The toast has to go before the next pass, or the wait for a toast would be met by the old
    // one.
    harness.advance(4);
  }
  EXPECT_EQ(ownerState(), "ACTIVE");
}

TEST_F(DeletionTest, TheRightPasswordDeletesTheOwnerAndSettingsSayIt) {
  confirmPassword(AppHarness::ownerPassword);
  ASSERT_TRUE(waitUntil([&] { return !prompt(); })) << harness.driver().dumpControllers();
  EXPECT_EQ(toastOn(*settings), localizedText("text.activated.setting.dialog.delete.owner.result"));
  EXPECT_EQ(ownerState(), "DELETED");
  // The request has to name the device as well as carry a password. How the password is written in
  // it is not checked here.
  auto body = harness.service().requests("/owners/delete").back().parsedBody;
  EXPECT_TRUE(body.contains("password"));
  EXPECT_EQ(body["clientUUID"], AppHarness::vendorID);
  EXPECT_EQ(opener->presentedViewController(), settings) << "settings stay";
}

TEST_F(DeletionTest, ARefusedSessionGetsOneLoginAndOneResendPerTap) {
  fault("/owners/delete", FaultAction::reply(3208, "Session refused"));
  confirmPassword(AppHarness::ownerPassword);
  ASSERT_TRUE(waitUntil([&] { return !prompt(); })) << harness.driver().dumpControllers();
  // One login comes from the password typed into the prompt and one from renewing the refused
  // session; likewise one deletion request is refused and one is the resend.
  EXPECT_EQ(sent("/login"), 2u);
  EXPECT_EQ(sent("/owners/delete"), 2u);
  EXPECT_EQ(ownerState(), "DELETED");
}

TEST_F(DeletionTest, ASessionRefusedTwiceIsSaidAndNotRetriedAgain) {
  // The rule covers two requests, so the resend after the renewed login is refused as well.
  fault("/owners/delete", FaultAction::reply(3209, "Session refused"), 2);
  confirmPassword(AppHarness::ownerPassword);
  ASSERT_TRUE(waitUntil([&] { return sent("/owners/delete") == 2 && toastOn(*prompt()).has_value(); }));
  // Leaves time for a third attempt to show up, so the counts below prove that the retrying has
  // stopped.
  harness.advance(1);
  EXPECT_EQ(toastOn(*prompt()), "Session refused");
  EXPECT_EQ(sent("/login"), 2u);
  EXPECT_EQ(sent("/owners/delete"), 2u);
  EXPECT_EQ(ownerState(), "ACTIVE");
}

TEST_F(DeletionTest, NoUsableReplyIsAServerFailure) {
  // An empty body, a web page, and JSON whose error is the text "0" instead of a number. Each
  // arrives with status 200, so the failure has to be found in the body and not in the status.
  for (auto action : {FaultAction::httpStatus(200, ""), FaultAction::httpStatus(200, "<html>", "text/html"),
                      FaultAction::httpStatus(200, R"({"error":"0"})")}) {
    fault("/owners/delete", action);
    confirmPassword(AppHarness::ownerPassword);
    ASSERT_TRUE(waitUntil([&] { return toastOn(*prompt()).has_value(); }));
    EXPECT_EQ(toastOn(*prompt()), localizedText("result.server.connect.failure"));
    harness.advance(4);
  }
  // The faults answered in place of the route each time, so no deletion was carried out.
  EXPECT_EQ(ownerState(), "ACTIVE");
}

}  // namespace
