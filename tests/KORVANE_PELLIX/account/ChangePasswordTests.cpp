#include "KORVANE_PELLIX/account/ChangePassword.h"

#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"

namespace {

using standin::FaultAction;
using standin::RawBody;

/// A new password with the characters a JSON writer is tempted to escape.
constexpr const char* kNewPassword = "N3w\\Pass\"word/2";

// `submit` suits changes that are answered at once and leave the screen open. Tests that hold the
// reply or expect another screen call `fill` and tap continue themselves, because they have to
// look at the state in between.
class ChangePasswordTest : public AccountTest {
 protected:
  std::shared_ptr<ChangePassword> openChange() { return open(UIViewController::make<ChangePassword>()); }

  // Typing adds to what a field already holds, so this expects a newly opened screen. A failed
  // ASSERT inside `typeInto` ends that call alone, and the remaining fields are still typed.
  void fill(const std::string& old, const std::string& fresh, const std::string& confirm) {
    typeInto("txt_old", old);
    typeInto("txt_new", fresh);
    typeInto("txt_confirm", confirm);
  }

  /// Fills the fields and taps continue; waits for the change's reply to be handled.
  void submit(const std::string& old, const std::string& fresh) {
    fill(old, fresh, fresh);
    // Requests add up over a test that submits several times. Taking the count before the tap
    // keeps an earlier request from ending the wait: with 2 sent so far, it ends at 3.
    const size_t before = sent("/owners/changePassword");
    harness.driver().hideKeyboard();
    ASSERT_TRUE(tapIdentifier("btn_continue")) << harness.driver().dumpViews();
    ASSERT_TRUE(waitUntil([&] { return sent("/owners/changePassword") > before; }));
    // A request that was sent is not yet answered. The spinner's disappearance marks the reply as
    // handled, and a toast can be checked after that.
    harness.driver().runUntil([&] { return !spinnerShown(); });
    harness.driver().runUntilIdle();
  }

  // Looks at the topmost controller alone, so a spinner on a screen lying beneath another one
  // reads as false, as does having no controller at all.
  bool spinnerShown() {
    auto top = harness.driver().topViewController();
    return top && top->view()->viewWithTag(kSpinnerOverlayTag);
  }

  std::string resultText(const ChangePassword& change) { return change.lbl_result.lock()->text().value_or(""); }
};

// Does without the fixture because the device has to be activated by `activateDeviceForReal`
// instead of being seeded. The login at the end then runs against the account that the change
// really altered.
TEST(ChangePasswordRoadTest, APersonChangesThePasswordLogsOutAndOnlyTheNewOneLogsIn) {
  AppHarness harness;
  auto home = activateDeviceForReal(harness);
  ASSERT_TRUE(home);
  UITestDriver driver;
  auto settings = UIViewController::make<UIViewController>();  // where the settings screen will open it
  // The chain is home, settings, change. The middle screen matters: the outcome is looked for on
  // `settings` after the change screen has gone, so opening the change straight from `home` would
  // leave the wait below without its presenter.
  presentOverFullScreen(*home, settings);
  driver.runUntilIdle();
  auto change = UIViewController::make<ChangePassword>();
  presentOverFullScreen(*settings, change);
  driver.runUntilIdle();

  auto type = [&](const std::string& identifier, const std::string& text) {
    ASSERT_TRUE(driver.tap(driver.findIdentifier(identifier))) << identifier;
    ASSERT_TRUE(driver.type(text));
  };
  type("txt_old", AppHarness::ownerPassword);
  type("txt_new", kNewPassword);
  type("txt_confirm", kNewPassword);
  driver.hideKeyboard();
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_continue")));
  ASSERT_TRUE(harness.runUntil([&] {
    return dynamic_cast<ResultController*>(settings->presentedViewController().get());
  })) << "the outcome comes from the screen that opened the change, once the change screen has gone\n"
      << driver.dumpControllers();
  // No presenter any more means that the change screen was dismissed, not just covered by the
  // outcome.
  EXPECT_FALSE(change->presentingViewController());

  // Nothing is tapped here. Once three seconds have passed, the outcome is expected to give way to
  // the login screen on its own.
  driver.advance(3.0);
  std::shared_ptr<userLoginViewController> login;
  ASSERT_TRUE(harness.runUntil([&] {
    login = std::dynamic_pointer_cast<userLoginViewController>(driver.topViewController());
    return login != nullptr;
  })) << driver.dumpControllers();
  driver.runUntilIdle();
  EXPECT_EQ(login->loginFrom, "change_passwd_success");
  // An emptied token shows that the session itself was ended, beyond the move to the login screen.
  EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());

  type("password", AppHarness::ownerPassword);
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_login")));
  ASSERT_TRUE(harness.runUntil([&] { return shownToastText(*login).has_value(); }));
  EXPECT_EQ(shownToastText(*login), remainingAttemptsText("The password is not correct", 4)) << "the old password";
  driver.runUntilIdle();
  auto field = std::dynamic_pointer_cast<UITextField>(driver.findIdentifier("password"));
  ASSERT_TRUE(driver.tap(field));
  // Removes as many characters as the field holds, since the new password would otherwise be added
  // to the refused one. `size()` counts bytes, which matches the number of key presses for ASCII
  // text.
  ASSERT_TRUE(driver.backspace(static_cast<int>(field->text().size())));
  ASSERT_TRUE(driver.type(kNewPassword));
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_login")));
  EXPECT_TRUE(harness.runUntil([&] { return dynamic_cast<HomeController*>(driver.topViewController().get()); }))
      << "the new password, backslash, quote and slash included, logs in\n"
      << driver.dumpControllers();
}

TEST_F(ChangePasswordTest, TheChecksRunInOrderAndOnlyAFullMatchIsSent) {
  struct Case {
    const char* old;
    const char* fresh;
    const char* confirm;
    const char* shown;  // the message, "" for none
  };
  // The first three rows leave one field empty and expect no message. The fourth breaks two rules
  // at once, a new password equal to the old and a confirmation that differs, and its message
  // shows that the comparison with the old password comes first. The last differs by a trailing
  // space, so the input is not trimmed before it is compared.
  const Case cases[] = {
      {"", "Fresh-Passw0rd", "Fresh-Passw0rd", ""},
      {"Owner-Passw0rd", "", "Fresh-Passw0rd", ""},
      {"Owner-Passw0rd", "Fresh-Passw0rd", "", ""},
      {"Same-Passw0rd", "Same-Passw0rd", "Other-Passw0rd", "user.password.change.requireNotMatch"},
      {"Owner-Passw0rd", "Fresh-Passw0rd", "Fresh-Passw0rX", "user.password.change.notMatch"},
      {"Owner-Passw0rd", "Fresh-Passw0rd ", "Fresh-Passw0rd", "user.password.change.notMatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.old) + "|" + c.fresh + "|" + c.confirm);
    auto change = openChange();
    if (*c.old) typeInto("txt_old", c.old);
    if (*c.fresh) typeInto("txt_new", c.fresh);
    if (*c.confirm) typeInto("txt_confirm", c.confirm);
    // The button may stay disabled; the action itself still checks, as the lock screens call it.
    change->submitPasswordChange();
    harness.driver().runUntilIdle();
    EXPECT_EQ(resultText(*change), *c.shown ? localizedText(c.shown) : "");
    // The harness is shared by the rows, so a count of zero here also covers the rows before this
    // one.
    EXPECT_EQ(sent("/owners/changePassword"), 0u);
    EXPECT_FALSE(spinnerShown());
    // Frees the opener, which has to present a new change screen for the next row.
    change->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

// Follows the button through two rules. While typing, four characters per field are enough; when
// editing ends, eight are wanted, so a button that was enabled can be disabled again.
TEST_F(ChangePasswordTest, ContinueIsEnabledFromFourTypedCharactersButEndOfEditingAsksForEight) {
  auto change = openChange();
  auto button = change->btn_continue.lock();
  EXPECT_FALSE(button->isEnabled());
  typeInto("txt_old", "abcd");
  typeInto("txt_new", "efgh");
  EXPECT_FALSE(button->isEnabled()) << "the confirmation is still empty";
  typeInto("txt_confirm", "efg");
  EXPECT_FALSE(button->isEnabled()) << "three characters in the edited field";
  ASSERT_TRUE(harness.driver().type("h"));
  EXPECT_TRUE(button->isEnabled());

  // Return on the confirmation ends the editing with four characters in each field, enough for the
  // typing rule but not for this one.
  ASSERT_TRUE(harness.driver().pressReturn());
  EXPECT_FALSE(button->isEnabled()) << "the end of editing wants 8 characters everywhere";
  // Adds to the text already there: "abcd" becomes "abcdijkl", which is eight characters. The
  // other two fields are extended in the same way.
  typeInto("txt_old", "ijkl");
  ASSERT_TRUE(harness.driver().pressReturn()) << "return moves on to the new password";
  EXPECT_EQ(harness.driver().firstResponderField(), change->txt_new.lock());
  ASSERT_TRUE(harness.driver().type("ijkl"));
  ASSERT_TRUE(harness.driver().pressReturn());
  EXPECT_EQ(harness.driver().firstResponderField(), change->txt_confirm.lock());
  ASSERT_TRUE(harness.driver().type("ijkl"));
  ASSERT_TRUE(harness.driver().pressReturn());
  EXPECT_FALSE(harness.driver().firstResponderField()) << "return on the confirmation closes the keyboard";
  EXPECT_TRUE(button->isEnabled()) << "8 characters in every field";
}

TEST_F(ChangePasswordTest, RefusalsShowTheServicesWordsAndAttemptsOnlyFromOne) {
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    std::string old;
    // Empty means that no toast may appear at all, which differs from a toast without text.
    std::optional<std::string> toast;
  };
  // The number of attempts is added to the message from one upwards. With code 3000, a counter of
  // 2 gives "Refused" with the attempts, while a counter of 0 or none at all gives "Refused"
  // alone. The last two rows have no usable description and show nothing.
  const Case cases[] = {
      {"a wrong current password", std::nullopt, "Wrong-Passw0rd",
       remainingAttemptsText("The password is not correct", 4)},
      {"3000 with 2 attempts", FaultAction::reply(3000, "Refused", JSON{{"remainingCounter", 2}}),
       AppHarness::ownerPassword, remainingAttemptsText("Refused", 2)},
      {"3000 without attempts", FaultAction::reply(3000, "Refused"), AppHarness::ownerPassword, "Refused"},
      {"3000 with none left", FaultAction::reply(3000, "Refused", JSON{{"remainingCounter", 0}}),
       AppHarness::ownerPassword, "Refused"},
      {"3073", FaultAction::reply(3073, "Locked"), AppHarness::ownerPassword, "Locked"},
      {"another code", FaultAction::reply(1234, "Not now"), AppHarness::ownerPassword, "Not now"},
      {"0 without a description reads as error 1", FaultAction::removeField("errorDescription"),
       AppHarness::ownerPassword, std::nullopt},
      {"a body that is no JSON", FaultAction::raw(RawBody::nonJSON), AppHarness::ownerPassword, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule covers one request by default, and the row's single `submit` uses it up, so it does
    // not reach the next row.
    if (c.fault) fault("/owners/changePassword", *c.fault);
    auto change = openChange();
    submit(c.old, "Fresh-Passw0rd");
    EXPECT_FALSE(spinnerShown());
    EXPECT_EQ(toastOn(*change), c.toast);
    EXPECT_FALSE(presentedBy<ResultController>(*opener)) << "no outcome, no logout";
    EXPECT_EQ(change->presentingViewController(), opener);
    change->dismiss(/*animated=*/false);
    // Gives the toast time to go, so that the next row does not read this row's message.
    harness.advance(4.0);
  }
}

TEST_F(ChangePasswordTest, AHeldReplyFailsAfterTheRequestsSixtySeconds) {
  fault("/owners/changePassword", FaultAction::hold());
  auto change = openChange();
  fill(AppHarness::ownerPassword, "Fresh-Passw0rd", "Fresh-Passw0rd");
  harness.driver().hideKeyboard();
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  // `submit` cannot be used here: it waits for the spinner to go, and the held reply keeps it up.
  ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount() == 1; }));
  // Checks both sides of the limit. At 59 seconds the request is still waiting; two more make 61,
  // past the sixty it is given.
  harness.advance(59);
  EXPECT_TRUE(spinnerShown());
  harness.advance(2);
  ASSERT_TRUE(waitUntil([&] { return toastOn(*change).has_value(); }));
  EXPECT_EQ(toastOn(*change), localizedText("result.server.connect.failure"));
  EXPECT_FALSE(spinnerShown());
  harness.service().releaseHeld();
}

TEST_F(ChangePasswordTest, ARefusedSessionIsRenewedSilentlyAndTheChangeSentOnce) {
  fault("/owners/changePassword", FaultAction::reply(3208, "The access token has expired"));
  // Logins may have been sent before the change, so the renewal is counted from here and not from
  // zero.
  const size_t renewals = sent("/login");
  auto change = openChange();
  fill(AppHarness::ownerPassword, "Fresh-Passw0rd", "Fresh-Passw0rd");
  harness.driver().hideKeyboard();
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<ResultController>(*opener) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(sent("/login"), renewals + 1) << "one renewal";
  // The two are the refused request and its repeat after the renewal.
  EXPECT_EQ(sent("/owners/changePassword"), 2u) << "one resend, from one gate";
}

TEST_F(ChangePasswordTest, UnderThePinLockTheChangeResumesOnceTheOwnerHasUnlocked) {
  // Replaces the "NOLOCK" from `SetUp` before the request is refused. With a PIN lock the session
  // is not renewed silently; the owner has to unlock first.
  UserDefaults::standard().set("PIN", "checkLocked");
  fault("/owners/changePassword", FaultAction::reply(3209, "The token is not valid"));
  auto change = openChange();
  fill(AppHarness::ownerPassword, "Fresh-Passw0rd", "Fresh-Passw0rd");
  harness.driver().hideKeyboard();
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  std::shared_ptr<PinSercurity> lock;
  // The assignment inside the condition keeps the lock screen that ended the wait, so the checks
  // below use that same one.
  ASSERT_TRUE(waitUntil([&] { return (lock = presentedBy<PinSercurity>(*change)) != nullptr; }))
      << harness.driver().dumpControllers();
  // The value depends on the screen that was interrupted: the email change expects
  // "change_email_step_2" in its place.
  EXPECT_EQ(lock->typeSercurity, "change_password");
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return presentedBy<ResultController>(*opener) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(sent("/owners/changePassword"), 2u);
}

}  // namespace
