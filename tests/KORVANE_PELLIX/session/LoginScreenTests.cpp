/*
 * Drives the login screen by simulated taps and typing, then checks which screen, toast, window
 * transition and service requests follow. Most tests share one fixture: they write the stored
 * biometric and logout flags, open the login screen over a base screen with a `loginFrom` key, and
 * act as the owner. That key and the flags together decide whether biometrics are offered, whether
 * they start unasked and how the next screen comes in. The start-up test builds its own harness
 * instead, because it needs a real launch. Answers and faults have to be queued before the tap
 * that uses them, and loops clear the presented screens between rows.
 */
#include "KORVANE_PELLIX/applock/BiometricErrors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

/// The login screen as its openers put it up over the caller's screen, on an activated device.
class LoginScreenTest : public SessionTest {
 protected:
  // Sets `loginFrom` before presenting, so the key is in place for whatever the screen decides as
  // it loads and appears. The window's animations are removed once the opening has settled, so a
  // transition found later by `windowPush` belongs to the login and not to the opening. Without
  // `over`, the fixture's `screen` is the presenter.
  std::shared_ptr<userLoginViewController> openLogin(const std::string& from,
                                                     std::shared_ptr<UIViewController> over = nullptr) {
    auto login = UIViewController::make<userLoginViewController>();
    login->loginFrom = from;
    presentOverFullScreen(over ? *over : *screen, login);
    harness.driver().runUntilIdle();
    harness.window()->layer()->removeAllAnimations();
    return login;
  }

  /// Taps the password field and types as a person would.
  void typePassword(const std::string& text) {
    // A failed assertion here leaves only this helper, and the calling test runs on, so the test's
    // own later checks have to notice it.
    ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("password")));
    ASSERT_TRUE(harness.driver().type(text));
  }

  /// Types the owner's password, taps login and waits for the home screen over `from`.
  std::shared_ptr<HomeController> logInWithPassword(const std::shared_ptr<UIViewController>& from) {
    // `from` is the controller expected to present the home screen, not the `loginFrom` key. The
    // checks are EXPECT because a function that returns a value cannot use ASSERT; if home never
    // comes the result is null, which callers assert on.
    typePassword(AppHarness::ownerPassword);
    EXPECT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login")));
    EXPECT_TRUE(harness.runUntil([&] { return dynamic_cast<HomeController*>(from->presentedViewController().get()); }));
    harness.driver().runUntilIdle();
    return std::dynamic_pointer_cast<HomeController>(from->presentedViewController());
  }

  // Gives nothing both when the window has no animation under "transition" and when the one there
  // is not a CATransition, so an empty result means that no push was made.
  std::optional<CATransitionSubtype> windowPush() {
    auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
    if (!push) return std::nullopt;
    return push->subtype();
  }

  // Both flags go to the persistent defaults and have to be written before `openLogin`, because
  // the screen's biometric button depends on them as it opens. A successful login clears the
  // logout flag, so a loop has to set them again.
  static void setBiometricLogin(bool enabled, bool loggedOut) {
    UserDefaults::standard().set(enabled, "login_with_biometrics");
    UserDefaults::standard().set(loggedOut, "logOut");
  }

  // One shared instance records the prompts, so its `evaluations` grow through a test and a loop
  // has to compare against an earlier count.
  std::shared_ptr<LocalAuthenticationStandIn> biometrics() { return LocalAuthenticationStandIn::shared(); }
};

TEST_F(LoginScreenTest, TheLoginButtonWaitsForSixCharactersAsTheOwnerSeesThem) {
  auto login = openLogin("orders_list");
  auto button = login->btn_login.lock();
  EXPECT_EQ(login->lbl_user_name.lock()->text(), seed.username);
  EXPECT_FALSE(harness.driver().findIdentifier("btn_forgotPassword")) << "never shown";
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow);

  // An empty password: nothing is sent and no spinner comes (the button takes no touch then).
  EXPECT_FALSE(harness.driver().tap(button));
  // Calls the action directly, past the disabled button, to show that the handler itself also
  // refuses an empty password.
  EXPECT_TRUE(harness.driver().fireAction(login, "userLoginViewController", "login_clickedWithSender:", button.get()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(login->view()->viewWithTag(kSpinnerOverlayTag), nullptr);
  EXPECT_TRUE(harness.service().requests("/login").empty());

  // The emoji is two code points in eight bytes, so the text is 4 visible characters but 5 code
  // points, 7 UTF-16 units and 11 bytes. Counting bytes or UTF-16 units would enable the button
  // here, and counting code points would enable it one key early, at "e".
  typePassword("abc\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // a thumb with its skin tone is one character
  EXPECT_FALSE(button->isEnabled()) << "four characters";
  ASSERT_TRUE(harness.driver().type("e"));
  EXPECT_FALSE(button->isEnabled()) << "five characters";
  ASSERT_TRUE(harness.driver().type("f"));
  EXPECT_TRUE(button->isEnabled()) << "six characters";
  ASSERT_TRUE(harness.driver().backspace());
  EXPECT_FALSE(button->isEnabled()) << "back to five";
}

TEST(LoginStartTest, ALoggedOutOwnerStartsOnTheLoginScreenAndReachesHome) {
  // The first run clears what the keychain holds, so the device is activated after it.
  AppHarness harness;
  shelltest::launch();
  ASSERT_TRUE(harness.seedActivatedDevice());
  UserDefaults::standard().set(true, "logOut");
  // The flag is stored before the restart, so the second launch has to choose its first screen
  // from what persisted.
  harness.restartProcess();
  auto scene = shelltest::launch();
  ASSERT_TRUE(scene && scene->window);
  auto navigation = std::dynamic_pointer_cast<UINavigationController>(scene->window->rootViewController());
  ASSERT_TRUE(navigation);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  // At start-up the login screen is the top of the navigation stack rather than a presented
  // screen, so nothing lies under it to return to.
  auto login = std::dynamic_pointer_cast<userLoginViewController>(navigation->topViewController());
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->btn_login_biometrics.lock()->isHidden()) << "biometric login is off";

  UITestDriver driver;
  ASSERT_TRUE(driver.tap(driver.findIdentifier("password")));
  ASSERT_TRUE(driver.type(AppHarness::ownerPassword));
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_login")));
  ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<HomeController*>(login->presentedViewController().get()); }))
      << "the home screen comes over the login screen, which stays beneath";
  driver.runUntilIdle();
  // Asks for the object and not the boolean: the key has to be gone, since a stored false would
  // also read as false.
  EXPECT_FALSE(UserDefaults::standard().object("logOut"));
  EXPECT_FALSE(SecurityToken::shared()->isSecurityWillShow) << "the home screen cleared the covered screen's flag";
  EXPECT_TRUE(harness.runUntil([&] { return harness.service().requests("/messages/list").size() >= 1; }));
}

TEST_F(LoginScreenTest, APasswordLoginContinuesByWhereTheLoginCameFrom) {
  struct Case {
    const char* from;
    std::optional<CATransitionSubtype> push;
  };
  const Case cases[] = {
      {"logout", std::nullopt},
      {"", std::nullopt},
      {"change_passwd_success", CATransitionSubtype::fromRight},
      {"no_such_operation", CATransitionSubtype::fromRight},  // a key without a row: a new home
  };
  // With both flags on, a hidden biometric button can only come from the `loginFrom` key, as it
  // does for "change_passwd_success".
  setBiometricLogin(true, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto login = openLogin(c.from);
    EXPECT_EQ(login->btn_login_biometrics.lock()->isHidden(), std::string(c.from) == "change_passwd_success");
    auto home = logInWithPassword(login);
    ASSERT_TRUE(home);
    EXPECT_EQ(windowPush(), c.push);
    EXPECT_EQ(login->presentingViewController(), screen) << "the login screen stays beneath";
    EXPECT_TRUE(biometrics()->evaluations().empty()) << "only the start-up login starts biometrics by itself";
    // Dismissing from the base screen takes down the login screen and the home screen stacked on
    // it together, which frees `screen` to present the next row's login.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
    // The password login just made removed the logout flag; without this the following rows would
    // hide the button for the wrong reason.
    setBiometricLogin(true, true);
  }
}

TEST_F(LoginScreenTest, GoHomeRefreshesTheHomeOnTopAndPresentsASecondOne) {
  auto home = UIViewController::make<HomeController>();
  harness.show(home);
  // Makes the home screen the presenter that `openLogin` uses, so the login lies directly over a
  // home screen.
  screen = home;
  // The first read has to be counted before the login starts, so that the final total can be split
  // up: 1 from this appearance, 1 from the refresh and 1 from the second home screen make 3.
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/messages/list").size() == 1; }));
  auto login = openLogin("go_home");
  // Waits on the first home screen, not on the login: its presented controller is the login at
  // first, which the cast rejects, until the second home screen takes its place.
  auto second = logInWithPassword(home);
  ASSERT_TRUE(second);
  EXPECT_NE(second, home);
  EXPECT_EQ(login->presentingViewController(), nullptr) << "the login screen went first";
  EXPECT_EQ(windowPush(), CATransitionSubtype::fromLeft);
  // The first home screen refreshed, and the second read its lists when it appeared.
  EXPECT_TRUE(harness.runUntil([&] { return harness.service().requests("/messages/list").size() == 3; }));
}

TEST_F(LoginScreenTest, BiometricLoginStartsByItselfOnlyAtStartUpAfterALogout) {
  struct Case {
    const char* from;
    bool enabled, loggedOut;
    size_t prompts;
  };
  const Case cases[] = {
      {"sceneDelegate", true, true, 1},
      {"sceneDelegate", true, false, 0},
      {"sceneDelegate", false, true, 0},
      {"logout", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.enabled ? " on" : " off") + (c.loggedOut ? " logged out" : ""));
    setBiometricLogin(c.enabled, c.loggedOut);
    // Nobody answers the prompt: it ends as a cancel, which closes the screen.
    const size_t before = biometrics()->evaluations().size();
    auto login = openLogin(c.from);
    // The button follows the two flags alone in these rows, while the prompt also needs the
    // start-up key: the "logout" row shows the button but expects 0 prompts.
    EXPECT_EQ(login->btn_login_biometrics.lock()->isHidden(), !(c.enabled && c.loggedOut));
    EXPECT_EQ(biometrics()->evaluations().size() - before, c.prompts);
    // In the first row the cancelled prompt has already closed the login screen, so there is
    // nothing left to dismiss.
    if (screen->presentedViewController()) screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(LoginScreenTest, ABiometricLoginRenewsAndAlwaysEndsOnANewHomeScreen) {
  setBiometricLogin(true, true);
  auto login = openLogin("credentials_approve");
  // Queues a successful answer ahead of the tap; a prompt that finds no answer queued ends as a
  // cancel and would close the screen.
  biometrics()->enqueue({});
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login_biometrics")));
  ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<HomeController*>(login->presentedViewController().get()); }));
  EXPECT_EQ(harness.service().requests("/login").size(), 1u);
  // A changed token alone could be any text, so the next check also asks the service whether it
  // knows the new one.
  EXPECT_NE(SecurityToken::shared()->accessToken, issued->accessToken);
  EXPECT_TRUE(harness.service().lookupToken(SecurityToken::shared()->accessToken));
  EXPECT_FALSE(UserDefaults::standard().boolValue("logOut"));
  EXPECT_EQ(biometrics()->evaluations().at(0).localizedReason, " ");
}

TEST_F(LoginScreenTest, ARefusedBiometricLoginSaysWhy) {
  const std::string expired = localizedText("text.activated.userlogin.biometrics.expired");
  struct Case {
    const char* name;
    std::function<void(AppHarness&)> arrange;
    std::string toast;  // empty: the start screen instead
  };
  const std::string expiresKey = "refreshTokenExpiresTime" + std::string(AppHarness::vendorID);
  // Keeps the valid expiry before the loop, because the third row overwrites it and the fourth has
  // to put it back.
  const auto expiresAt = UserDefaults::standard().object(expiresKey);
  const Case cases[] = {
      {"3208",
       [](AppHarness& h) {
         h.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reply(3208, "Token refused"), ""});
       },
       "Token refused. " + expired},
      {"no error code",
       [](AppHarness& h) {
         h.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::removeField("error"), ""});
       },
       localizedText("result.server.connect.failure")},
      {"refresh token run out", [&](AppHarness&) { UserDefaults::standard().set(int64_t(0), expiresKey); },
       localizedText("result.session.timedout") + ". " + expired},
      {"3212",
       [&](AppHarness& h) {
         // Undoes the 0 stored by the row before. Left in place, it would bring up the timed-out
         // toast instead of the service's 3212 answer, so the order of these two rows matters.
         UserDefaults::standard().set(*expiresAt, expiresKey);
         h.service().addFault(
             FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reply(3212, "Device replaced"), ""});
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setBiometricLogin(true, true);
    c.arrange(harness);
    auto login = openLogin("orders_list");
    biometrics()->enqueue({});
    ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login_biometrics")));
    if (c.toast.empty()) {
      ASSERT_TRUE(
          harness.runUntil([&] { return dynamic_cast<NewMainController*>(login->presentedViewController().get()); }));
      harness.driver().runUntilIdle();
      EXPECT_EQ(shelltest::toastText(login->presentedViewController()), "Device replaced");
      // Skips the clean-up below and leaves the start screen up, which works only while this row
      // is the last.
      continue;
    }
    ASSERT_TRUE(harness.runUntil([&] { return toastText(login).has_value(); }));
    harness.driver().runUntilIdle();
    EXPECT_EQ(toastText(login), c.toast);
    EXPECT_EQ(login->view()->viewWithTag(kSpinnerOverlayTag), nullptr);
    EXPECT_EQ(login->presentedViewController(), nullptr);
    screen->dismiss(/*animated=*/false);
    harness.advance(4);
  }
}

TEST_F(LoginScreenTest, TheBiometricErrorsCloseTheScreenAndSayWhyBelow) {
  struct Case {
    std::optional<LAError> code;  // nothing: an error of another domain
    bool closes;
    std::optional<std::string> toastKey;
  };
  const Case cases[] = {
      {LAError::biometryLockout, true, "alert.biometrics.error.lockedOut"},
      {LAError::biometryNotEnrolled, true, "alert.biometrics.error.notEnroll"},
      {LAError::biometryNotAvailable, true, "alert.biometrics.error.notAvailabel"},
      {LAError::userCancel, true, std::nullopt},
      {LAError::authenticationFailed, false, std::nullopt},
      {LAError::systemCancel, false, std::nullopt},
      {std::nullopt, false, std::nullopt},
  };
  setBiometricLogin(true, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code ? std::to_string(static_cast<int64_t>(*c.code)) : "another domain");
    // Resets the simulated biometrics, so a lockout or missing enrolment from one row cannot reach
    // the next.
    biometrics()->setState({});
    auto login = openLogin("orders_list");
    if (c.closes) {
      // The device refuses at the prompt.
      biometrics()->enqueue({*c.code});
      ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login_biometrics")));
      ASSERT_TRUE(harness.runUntil([&] { return screen->presentedViewController() == nullptr; }));
    } else {
      // Nothing to wait for when nothing happens: the mapping itself, with the error as it comes.
      handleBiometricError(*login, c.code ? makeLAError(*c.code) : NSError::make("NSURLErrorDomain", -6));
    }
    harness.driver().runUntilIdle();
    EXPECT_EQ(screen->presentedViewController() == nullptr, c.closes);
    // Reads the toast from the base screen, since the login screen that met the error has closed.
    // A cancel closes it too but expects no toast, as the owner chose it.
    EXPECT_EQ(toastText(), c.toastKey ? std::optional(localizedText(*c.toastKey)) : std::nullopt);
    EXPECT_TRUE(harness.service().requests("/login").empty());
    if (!c.closes) screen->dismiss(/*animated=*/false);
    // Lets the toast run out: the `userCancel` row expects none and directly follows a row that
    // shows one.
    harness.advance(4);
  }

  // As the window's root the screen cannot close: it stays, without a toast, for the password.
  auto root = UIViewController::make<userLoginViewController>();
  root->loginFrom = "orders_list";
  harness.show(root);
  handleBiometricError(*root, makeLAError(LAError::biometryLockout));
  harness.driver().runUntilIdle();
  EXPECT_EQ(harness.driver().topViewController(), root);
  EXPECT_EQ(toastText(root), std::nullopt);
}

}  // namespace
