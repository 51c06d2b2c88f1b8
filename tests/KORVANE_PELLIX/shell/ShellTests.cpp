/*
 * Starts the whole application on the test harness and checks which screen comes up, what a start
 * does to the stored settings and keys, and how pushes and links reach the approval screen. A
 * start is launch(), and a later one is restartProcess() followed by launch(), so what a test
 * stores between seeding and restart is what the next start reads. ActivatedShell packs that
 * sequence for the tests that begin at the home screen; the others run it by hand. Results are
 * read back from process-wide objects such as UserDefaults and SecurityToken, and from the
 * requests and pushes the harness has counted.
 */
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/ChooseLang.h"
#include "KORVANE_PELLIX/shell/ConfirmLang.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace shelltest;

/// An activated device as the demo leaves it: the first start ran, then the activation, then
/// the application starts again with its home screen, the session renewed and the pending list
/// read.
struct ActivatedShell {
  // The harness comes first so that it is destroyed last, after the scene has let go of its window
  // and screens.
  AppHarness harness;
  ActivatedDeviceSeed seed;
  std::shared_ptr<SceneDelegate> scene;

  // `beforeStart` runs after the seeding and before the restart, so a setting it stores is in
  // place when the second start reads it. The language test uses this to begin in English.
  explicit ActivatedShell(const std::function<void()>& beforeStart = [] {}) {
    // This launch uses up the first run, which replaces the key and writes the default settings.
    // Seeding before it would expose the seeded device to that clearing.
    launch();
    // An ASSERT returns from the function it stands in and cannot be used in a constructor, so a
    // failed seeding is recorded and the set-up goes on.
    EXPECT_TRUE(harness.seedActivatedDevice(seed));
    beforeStart();
    harness.restartProcess();
    scene = launch();
    // Waiting for the first list request also gives the tests a settled starting point: one that
    // compares request counts later does not mistake this request for a new one.
    EXPECT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") >= 1; }))
        << "the home screen reads its lists";
  }
  std::shared_ptr<UIViewController> root() const { return scene->window->rootViewController(); }
};

TEST(ShellTest, TheFirstScreenFollowsTheStoredState) {
  // `activated` says whether a device is seeded, `change` alters the stored state after that, and
  // `screen` is the class name expected once the application has started again.
  struct Case {
    const char* name;
    bool activated;
    std::function<void()> change;
    const char* screen;
  };
  // The last two rows start from the same activated device and differ in one stored value each.
  // The expiry of 0 lies in the past, and its key carries the vendor ID at the end.
  const Case cases[] = {
      {"not activated", false, [] {}, "NewMainController"},
      {"activated", true, [] {}, "HomeController"},
      {"logged out", true, [] { UserDefaults::standard().set(true, "logOut"); }, "userLoginViewController"},
      {"refresh token run out", true,
       [] { UserDefaults::standard().set(int64_t(0), "refreshTokenExpiresTime" + std::string(AppHarness::vendorID)); },
       "userLoginViewController"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so each row has a harness of its own and does not build on the row
    // before.
    AppHarness harness;
    launch();
    if (c.activated) {
      ASSERT_TRUE(harness.seedActivatedDevice());
    }
    // The change must come before the restart, since the launch after it is the one whose choice
    // of screen is checked.
    c.change();
    harness.restartProcess();
    auto scene = launch();
    ASSERT_TRUE(scene && scene->window);
    EXPECT_TRUE(scene->window->isKeyWindow());
    EXPECT_TRUE(SceneStatus::shared().didFinishLauch);
    auto root = scene->window->rootViewController();
    // The login screen arrives wrapped in a navigation controller with its bar hidden, while the
    // other screens are the root themselves. Unwrapping it here lets one class name comparison
    // serve all rows, and a wrapped root of any other kind fails at once.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root)) {
      EXPECT_TRUE(navigation->isNavigationBarHidden());
      root = navigation->topViewController();
      auto login = std::dynamic_pointer_cast<userLoginViewController>(root);
      ASSERT_TRUE(login);
      EXPECT_EQ(login->loginFrom, "sceneDelegate");
    }
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), c.screen);
    // A root of the right class does not yet show a working session; the home screen must also get
    // as far as asking for its messages.
    if (std::string(c.screen) == "HomeController") {
      EXPECT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") >= 1; }));
    }
  }
}

TEST(ShellTest, OnlyTheFirstRunClearsTheKeysAndWritesTheDefaults) {
  AppHarness harness;
  // What an earlier installation left in the keychain.
  auto left = VexaECDSAHelper::shared()->exportPublicKey();
  ASSERT_TRUE(left);
  // No launch has happened so far, so the coming one is still the first run, and it meets a
  // keychain that already holds a key.
  harness.restartProcess();
  launch();
  auto defaults = [] { return &UserDefaults::standard(); };  // the process's, anew after a restart
  EXPECT_EQ(defaults()->typedBool("approveLater"), true);
  EXPECT_EQ(defaults()->typedBool("switch_req_matched_verification_code"), true);
  EXPECT_EQ(defaults()->typedString("activationAccount"), "false");
  EXPECT_TRUE(SetupAuthenticator::shared()->getDeviceFlag(SetupAuthenticator::requireAuth));
  auto made = VexaECDSAHelper::shared()->exportPublicKey();
  ASSERT_TRUE(made);
  EXPECT_NE(made, left) << "the old key went and a new one was made";
  auto supportID = defaults()->typedString("supportID");
  ASSERT_TRUE(supportID);
  auto inAlphabet = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  // The length is tested first, so the index and the two ranges stay inside the string. AB12-CD34
  // has the right form: four characters, a hyphen at index 4, four more characters.
  EXPECT_TRUE(supportID->size() == 9 && (*supportID)[4] == '-' &&
              std::all_of(supportID->begin(), supportID->begin() + 4, inAlphabet) &&
              std::all_of(supportID->begin() + 5, supportID->end(), inAlphabet))
      << *supportID;

  // These values are the opposite of what the first run wrote, so a second writing of the defaults
  // would show in the expectations below.
  defaults()->set(false, "approveLater");
  defaults()->set("true", "activationAccount");
  defaults()->set(true, "switch_req_pin_or_biometrics");
  // Turned off by hand so that finding it on at the end proves that this start set it, and not
  // that the first run's value was left over.
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  harness.restartProcess();
  launch();
  EXPECT_EQ(defaults()->typedBool("approveLater"), false) << "the owner's choice stays";
  EXPECT_EQ(defaults()->typedString("activationAccount"), "true");
  EXPECT_EQ(VexaECDSAHelper::shared()->exportPublicKey(), made) << "no key is deleted again";
  EXPECT_EQ(defaults()->typedString("supportID"), supportID);
  EXPECT_EQ(defaults()->typedBool("switch_req_pin_or_biometrics"), false) << "the old switch moved over";
  // Kept as designed: a device with a passcode turns the authenticated sign-off on at each start.
  EXPECT_TRUE(SetupAuthenticator::shared()->getDeviceFlag(SetupAuthenticator::requireAuth));
}

TEST(ShellTest, TheBiometricLockReadsPINWithoutUsableBiometrics) {
  AppHarness harness;
  // Asks for the defaults anew at each call, because the test restarts the process in between.
  auto lock = [] { return UserDefaults::standard().typedString("checkLocked"); };
  UserDefaults::standard().set("TOUCHID", "checkLocked");
  launch();
  EXPECT_EQ(lock(), "TOUCHID") << "usable biometrics keep it";

  auto standIn = LocalAuthenticationStandIn::shared();
  auto state = standIn->state();
  // `state` is a copy, so the change counts only once setState has put it back. The device still
  // has biometrics here, with nobody enrolled.
  state.biometryEnrolled = false;
  standIn->setState(state);
  UITestDriver driver;
  // Leaving and coming back runs the check on the return without a new start, so the two occasions
  // are tested apart.
  driver.enterBackground();
  driver.enterForeground();
  EXPECT_EQ(lock(), "PIN") << "on the return to the foreground";

  // The return to the foreground has left PIN behind. Without putting TOUCHID back, the last
  // expectation would hold even if the start did nothing.
  UserDefaults::standard().set("TOUCHID", "checkLocked");
  harness.restartProcess();
  launch();
  EXPECT_EQ(lock(), "PIN") << "at the start";
}

TEST(ShellTest, ADeviceWithoutPasscodeOrBiometricsIsToldOnce) {
  AppHarness::Options options;
  options.device.passcodeSet = false;
  AppHarness harness(options);
  auto standIn = LocalAuthenticationStandIn::shared();
  auto state = standIn->state();
  state.biometryAvailable = false;
  standIn->setState(state);
  launch();
  UITestDriver driver;
  // The alert is looked for only after the time of its presentation animation has passed.
  driver.advance(UIPresentationAnimationDuration);
  auto alert = driver.topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), localizedText("alert.biometrics.setup.title"));
  EXPECT_EQ(alert->message(), localizedText("alert.biometrics.setup.passcode"));
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_TRUE(driver.tapAlertAction(localizedText("result.alert.button.title.done")));
  // A return to the foreground is a new occasion to warn; the alert must stay away because this
  // start has already shown it.
  driver.enterBackground();
  driver.enterForeground();
  EXPECT_FALSE(driver.topAlert()) << "once a start";
  EXPECT_EQ(top()->className(), "NewMainController");
}

TEST(ShellTest, ConfirmingVietnameseRestartsTheInterfaceInIt) {
  // Starting in English makes Vietnamese the row that is not checked, so choosing it is a real
  // change.
  ActivatedShell shell([] { UserDefaults::standard().set("en_lang", "lang"); });
  // The reference can be kept for the whole test because the restart already happened inside
  // ActivatedShell and no other follows.
  auto& defaults = UserDefaults::standard();
  // Stored only so that its removal by the confirmation can be seen.
  defaults.set("on", "pinStatus");
  UITestDriver driver;
  auto session = SecurityToken::shared();
  ASSERT_TRUE(driver.tapText(localizedText("button.title.settings")));
  ASSERT_TRUE(driver.tap(driver.findIdentifier("btn_change_lang")));  // the row shows its caption in a label
  ASSERT_TRUE(std::dynamic_pointer_cast<ChooseLang>(top()));

  ASSERT_TRUE(driver.tapText("English"));
  EXPECT_TRUE(std::dynamic_pointer_cast<ChooseLang>(top())) << "the checked row does nothing";
  ASSERT_TRUE(driver.tapText("Tiếng Việt"));
  auto confirm = std::dynamic_pointer_cast<ConfirmLang>(top());
  ASSERT_TRUE(confirm);
  // The screen carries the short form "vi", while the stored setting reads "vi_lang" after
  // confirming.
  EXPECT_EQ(confirm->lang, "vi");
  // Both flags are raised by hand to stand for a screen that was open at the change. If they
  // stayed up, the expectations after the confirmation would fail.
  session->isSecurityWillShow = true;
  session->isShowingTransaction = true;
  // Counted before the tap, since the old home screen has made requests of its own; only a higher
  // number shows that the new one reads its lists.
  const size_t listsBefore = callsTo(shell.harness, "/messages/list");
  ASSERT_TRUE(driver.tapText(localizedText("button.title.confirm")));

  EXPECT_EQ(defaults.typedString("lang"), "vi_lang");
  EXPECT_FALSE(defaults.object("pinStatus"));
  EXPECT_FALSE(session->isShowingTransaction);
  // The new home screen is presented on the window's root controller and does not replace it.
  auto home = std::dynamic_pointer_cast<HomeController>(shell.root()->presentedViewController());
  ASSERT_TRUE(home) << driver.dumpControllers();
  EXPECT_FALSE(home->presentedViewController()) << "one home screen on the root";
  EXPECT_TRUE(driver.findText("XIN CHÀO")) << "in Vietnamese";
  EXPECT_TRUE(waitFor(shell.harness, [&] { return callsTo(shell.harness, "/messages/list") > listsBefore; }));
  // Looked at last, after the new home screen has made its request, so a flag raised again while
  // it starts would be caught.
  EXPECT_FALSE(session->isSecurityWillShow) << "cleared, and the new home screen keeps it so";
}

TEST(ShellTest, APushTappedInTheBackgroundWaitsForTheBearerCheck) {
  ActivatedShell shell;
  UITestDriver driver;
  auto session = SecurityToken::shared();
  // The first half rests on a live session: an empty token is the very case the second half tests.
  ASSERT_FALSE(session->accessToken.empty());
  driver.enterBackground();
  auto id = shell.harness.service().createRequest(shell.seed.username);
  ASSERT_TRUE(waitFor(shell.harness, [&] { return shell.harness.pushes().delivered().size() == 1; }));
  // The return to the foreground checks the session, and the check opens the request.
  auto shown = std::dynamic_pointer_cast<TransactionView>(top());
  ASSERT_TRUE(shown) << driver.dumpControllers();
  EXPECT_EQ(shown->transactionID, id);
  // The approval screen lies on the bearer check, which shows that the request was opened by way
  // of the check and not straight from the push.
  EXPECT_TRUE(std::dynamic_pointer_cast<CheckBearer>(shown->presentingViewController()));
  // A missing key or a value that is not a string throws here, which ends the test as a failure.
  EXPECT_EQ(std::any_cast<std::string>(AppDelegate::current()->userInfo.at("transactionID")), id);

  // Without a session nothing is kept.
  top()->dismiss(false);
  driver.runUntilIdle();
  // The first push may have left its request in the session. It is emptied here so that the last
  // expectation speaks of the second push alone, and the empty token stands for having no session.
  session->transactionID.clear();
  session->accessToken.clear();
  driver.enterBackground();
  shell.harness.service().createRequest(shell.seed.username);
  // The harness keeps the earlier push in its list, so the second one brings the count to 2.
  ASSERT_TRUE(waitFor(shell.harness, [&] { return shell.harness.pushes().delivered().size() == 2; }));
  EXPECT_TRUE(session->transactionID.empty());
}

TEST(ShellTest, APushArrivingInFrontOpensItsRequestUnlessAScreenMustNotBeCovered) {
  ActivatedShell shell;
  auto& service = shell.harness.service();
  // `count` is the running total of delivered pushes and not the number of new ones, so the calls
  // below go 1, 2, 3, 4.
  auto pushes = [&](size_t count) {
    return waitFor(shell.harness, [&] { return shell.harness.pushes().delivered().size() == count; });
  };

  auto id = service.createRequest(shell.seed.username, standin::RequestSpec{.clusterName = "cluster-7"});
  ASSERT_TRUE(pushes(1));
  auto shown = std::dynamic_pointer_cast<TransactionView>(top());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->transactionID, id);
  EXPECT_EQ(shown->clusterName, "cluster-7");
  EXPECT_TRUE(SecurityToken::shared()->isShowingTransaction);

  service.createRequest(shell.seed.username);
  ASSERT_TRUE(pushes(2));
  // The very same object must still be on top; another approval screen for the new request would
  // differ even though its class is the same.
  EXPECT_EQ(top(), shown) << "no second approval screen";
  // The log line shows that the second push was handled and turned away, which an unchanged screen
  // alone would not tell from a push that got lost.
  EXPECT_NE(logFileContents().find("Transaction Controller Did Running"), std::string::npos);
  // The screen has to close before the next push, which would otherwise be turned away like the
  // second one.
  shown->goBack();
  UITestDriver().runUntilIdle();

  // A cluster name that would become a header line of its own is dropped; the request opens.
  auto forged = service.createRequest(shell.seed.username, standin::RequestSpec{.clusterName = "c1\r\nX-Evil: 1"});
  ASSERT_TRUE(pushes(3));
  shown = std::dynamic_pointer_cast<TransactionView>(top());
  ASSERT_TRUE(shown);
  // Only the cluster name is given up: the request keeps its own number and can still be decided
  // on.
  EXPECT_EQ(shown->transactionID, forged);
  EXPECT_EQ(shown->clusterName, "");
  shown->goBack();
  UITestDriver().runUntilIdle();

  // Over a lock screen nothing opens.
  auto lock = UIViewController::make<PinSercurity>();
  // The lock screen goes over whatever is on top, so it is the screen in front when the fourth
  // push arrives.
  presentOverFullScreen(*top(), lock);
  UITestDriver().runUntilIdle();
  service.createRequest(shell.seed.username);
  ASSERT_TRUE(pushes(4));
  EXPECT_EQ(top(), lock);
}

/// The approval screen in the presented chain: an unknown request opened by a link shows the
/// hand-back alert over it.
std::shared_ptr<TransactionView> approvalScreen() {
  // Walks from the top screen down through the controllers that presented it. With an alert over
  // the approval screen, the first step meets the alert and the second finds the approval; a chain
  // without one ends in null.
  for (auto shown = top(); shown; shown = shown->presentingViewController())
    if (auto approval = std::dynamic_pointer_cast<TransactionView>(shown)) return approval;
  return nullptr;
}

TEST(ShellTest, ALinkOpensItsRequestAndKeepsOnlySafeReturnAddresses) {
  ActivatedShell shell;
  auto app = UIApplication::shared();
  // This link has a query but no transactionID, so neither the flag nor the return address may
  // move.
  app->openURL("DorvTarnwell://pay?status=done");
  UITestDriver().runUntilIdle();
  EXPECT_FALSE(shell.scene->isOpenFromURLScheme) << "a link without a request changes nothing";
  EXPECT_EQ(shell.scene->urlForNextStep, SceneDelegate::defaultNextStep);

  // The return address is itself an address inside a query, so its :// is written as %3A%2F%2F.
  // One link tests two fallbacks, the browser and the address, and the request must open all the
  // same.
  app->openURL(
      "DorvTarnwell://approve?transactionID=T-1&clusterName=c-2&browser=opera&nextStep=http%3A%2F%2Frp.example");
  UITestDriver().runUntilIdle();
  EXPECT_TRUE(shell.scene->isOpenFromURLScheme);
  EXPECT_EQ(shell.scene->openFromBrowser, WebBrowser::safari) << "an unknown browser";
  EXPECT_EQ(shell.scene->urlForNextStep, SceneDelegate::defaultNextStep) << "an http address is refused";
  auto shown = approvalScreen();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->transactionID, "T-1");
  EXPECT_EQ(shown->clusterName, "c-2");
  shown->goBack();
  UITestDriver().runUntilIdle();

  // A script scheme, an https address without a host and an address without a scheme: each lacks a
  // different part of what the accepted one below has.
  for (const char* refused : {"javascript%3Aalert(1)", "https%3A%2F%2F", "%2F%2Fevil.example"}) {
    app->openURL(std::string("DorvTarnwell://approve?transactionID=T-2&nextStep=") + refused);
    UITestDriver().runUntilIdle();
    EXPECT_EQ(shell.scene->urlForNextStep, SceneDelegate::defaultNextStep) << refused;
    // Closes the approval screen if there is one, so that the next link starts from an uncovered
    // home screen.
    if (auto again = approvalScreen()) again->goBack();
    UITestDriver().runUntilIdle();
  }
  // The accepted address comes last on purpose of the order: up to here the default was never
  // replaced, so the expectations above show that the refused values were not stored. It is kept
  // in decoded form, and the browser is spelled as the enumerator is.
  app->openURL("DorvTarnwell://approve?transactionID=T-3&browser=chorme&nextStep=https%3A%2F%2Frp.example%2Fdone");
  UITestDriver().runUntilIdle();
  EXPECT_EQ(shell.scene->openFromBrowser, WebBrowser::chorme);
  EXPECT_EQ(shell.scene->urlForNextStep, "https://rp.example/done");
  if (auto again = approvalScreen()) again->goBack();
  UITestDriver().runUntilIdle();
}

}  // namespace
