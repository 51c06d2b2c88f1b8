/*
 * Runs the home screen, and the helpers that lead back to the start screen, in a harness with its
 * own window, test service and driven clock. The fixture activates a device and then restarts the
 * process, so stored data survives while the session in memory is gone. A test first sets what
 * home reads, such as the lock type or the session's token, then shows home and looks at the
 * screen it presents and at the service's request journal. SecurityToken and UserDefaults are
 * shared, so loops over several cases have to undo what a case left there. The last tests check
 * what a voided or replaced activation clears and which screen follows.
 */
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/approval/BarcodeScannerController.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/avfoundation/CameraStandIn.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

/// A home screen shown alone in the harness's window for an activated device whose session is
/// gone (a new process), so each case decides how it comes back.
class HomeScreenTest : public ::testing::Test {
 protected:
  // Seeding stores the activation and the restart then drops the session that came with it; in the
  // other order home could still find a token and have nothing to renew. If the assertion fails,
  // GoogleTest skips the test body.
  void SetUp() override {
    issued = harness.seedActivatedDevice(seed);
    ASSERT_TRUE(issued);
    harness.restartProcess();
  }

  // Home decides what to do while it is being shown, so the lock type, token and flags have to be
  // set before this call. It may already have another screen presented on it when this returns.
  std::shared_ptr<HomeController> showHome() {
    auto home = UIViewController::make<HomeController>();
    harness.show(home);
    return home;
  }

  AppHarness harness;
  ActivatedDeviceSeed seed;
  // Kept because the restart wipes the session: a test that wants one puts `issued->accessToken`
  // back itself.
  std::optional<standin::SeededDevice> issued;
};

TEST_F(HomeScreenTest, AMissingTokenIsRenewedByTheLockTypeUnderTheHomeKey) {
  // A `lock` without a value means the stored key is removed, not set to some text. `renewals` of
  // 0 selects the branch that expects no traffic, and a null `presented` means home must stand
  // alone.
  struct Case {
    std::optional<std::string> lock;
    size_t renewals;
    const char* presented;
  };
  const Case cases[] = {
      {"NOLOCK", 1, nullptr},           {"PIN", 0, "PinSercurity"}, {"TOUCHID", 0, "TouchSercurity"},
      {"IDENTITY", 0, "IdentityToken"}, {"NONE", 0, nullptr},       {std::nullopt, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock.value_or("absent"));
    // The biometric lock prompts by itself: the owner cancels only once the test has looked.
    const bool touch = c.lock == "TOUCHID";
    // Queued before home is shown, because the answer has to be waiting when the prompt starts.
    // The delay of 60 outlasts the single second advanced below, so the lock screen is still up
    // when it is inspected.
    if (touch) LocalAuthenticationStandIn::shared()->enqueue({.error = LAError::userCancel, .delay = 60});
    // All rows share one harness and its defaults, so the absent row has to remove the key the row
    // before it set.
    if (c.lock)
      UserDefaults::standard().set(*c.lock, "checkLocked");
    else
      UserDefaults::standard().removeObject("checkLocked");
    // The journal keeps growing over the rows, so the counts taken here, before home appears, are
    // what the quiet rows compare with.
    const size_t logins = callsTo(harness, "/login");
    const size_t lists = callsTo(harness, "/requests/list");
    const size_t before = harness.service().requests().size();
    auto home = showHome();
    if (c.renewals) {
      // The wait compares with zero rather than with an earlier count, which suits the one
      // renewing row because it runs first.
      ASSERT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") > 0; }));
      auto journal = harness.service().requests();
      std::vector<std::string> paths;
      // Takes just this row's part of the journal: with `before` at 4, entries 4, 5 and 6 are
      // compared. Matching the whole list catches a wrong order, a repeated login and an extra
      // request alike.
      for (size_t i = before; i < journal.size(); ++i) paths.push_back(journal[i].path);
      EXPECT_EQ(paths, (std::vector<std::string>{"/login", "/requests/list", "/messages/list"}))
          << "one renewal, then the pending list";
      EXPECT_FALSE(SecurityToken::shared()->accessToken.empty());
    } else {
      // A request sent late would pass unnoticed if the counts were read at once, so a second goes
      // by first.
      harness.driver().advance(1);
      EXPECT_EQ(callsTo(harness, "/login"), logins);
      EXPECT_EQ(callsTo(harness, "/requests/list"), lists) << "nothing is sent";
    }
    auto shown = home->presentedViewController();
    if (c.presented) {
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->className(), c.presented);
      // The three lock screens each carry their own `typeSercurity`, so the one that was presented
      // is found by casting. The key tells the lock screen which action waits for the sign-off;
      // here it is the token renewal.
      std::string key;
      if (auto pin = std::dynamic_pointer_cast<PinSercurity>(shown)) key = pin->typeSercurity;
      if (auto touch = std::dynamic_pointer_cast<TouchSercurity>(shown)) key = touch->typeSercurity;
      if (auto face = std::dynamic_pointer_cast<IdentityToken>(shown)) key = face->typeSercurity;
      EXPECT_EQ(key, "Home_GenerateAcccessToken");
    } else {
      EXPECT_FALSE(shown);
    }
    if (!c.lock) {
      EXPECT_NE(logFileContents().find("Not found security locked"), std::string::npos);
    }
    if (touch) {
      // With the second spent above this makes 61, past the queued 60, so the cancel arrives and
      // the lock screen has to leave home.
      harness.driver().advance(60);
      EXPECT_TRUE(harness.runUntil([&] { return home->presentedViewController() == nullptr; }));
    }
    // A token left by the renewing row would make the next home skip the renewal, and its lock
    // type would no longer matter. Showing an empty screen then takes this row's home, with
    // anything presented on it, out of the window.
    SecurityToken::shared()->accessToken.clear();
    harness.show(UIViewController::make<UIViewController>());
  }
}

TEST_F(HomeScreenTest, ThePendingRequestsAndMessagesReachTheHomeScreenAndTheInbox) {
  standin::RequestSpec quiet;
  // One spec is used twice with just the type changed, so the two requests can be told apart by
  // their place: the AUTHENTICATE one is expected at index 1.
  quiet.push = false;
  harness.service().createRequest(seed.username, quiet);
  quiet.type = "AUTHENTICATE";
  harness.service().createRequest(seed.username, quiet);
  auto& defaults = UserDefaults::standard();
  // With the stored name gone, the name found on screen later can only be the one handed to
  // `fullname`, which is set before the screen is shown.
  defaults.removeObject("fullname");
  auto home = UIViewController::make<HomeController>();
  home->fullname = "Trần Thị Bình";
  harness.show(home);
  ASSERT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") == 1; }));
  // The wait ends once the call is counted, which does not yet mean its reply was handled. Running
  // until idle lets the reply reach the data, the counters and the spinner before they are read.
  harness.driver().runUntilIdle();
  EXPECT_EQ(home->transactionData.size(), 2u);
  EXPECT_EQ(home->transactionData[1].type, "AUTHENTICATE");
  EXPECT_EQ(pendingRequestCount(), 2);
  EXPECT_EQ(inboxMessageCount(), 0);
  EXPECT_FALSE(home->view()->viewWithTag(kSpinnerOverlayTag)) << "the spinner went";
  // The first listed request opens over home; the owner leaves it for later.
  auto approval = std::dynamic_pointer_cast<TransactionView>(home->presentedViewController());
  ASSERT_TRUE(approval);
  // While the approval screen covers home its inbox button cannot be tapped, so it is dismissed
  // without animation first.
  approval->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_TRUE(harness.driver().findText("Trần Thị Bình"));
  EXPECT_TRUE(harness.driver().findText(localizedText("prompt.inbox") + " (2)"));

  // The label carries the pending count, so finding the button by this text also checks the number
  // 2. No sign-off screen comes between in this test; the next one covers the lock types that ask
  // for it.
  ASSERT_TRUE(harness.driver().tapText(localizedText("prompt.inbox") + " (2)"));
  harness.driver().runUntilIdle();
  auto inbox = std::dynamic_pointer_cast<InboxController>(home->presentedViewController());
  ASSERT_TRUE(inbox);
  EXPECT_EQ(inbox->arr_requests.size(), 2u);
  EXPECT_FALSE(inbox->isMessage);
  EXPECT_EQ(inbox->btn_pending.lock()->number_transaction->text(), "2");
  EXPECT_EQ(inbox->btn_message.lock()->number_transaction->text(), "0");
}

TEST_F(HomeScreenTest, TheInboxOpensOnceTheOwnerSignedOffByTheLockType) {
  struct Case {
    const char* lock;
    const char* presented;
    std::function<void()> signOff;  // nothing: the sign-off itself is the face check's
  };
  // Taps one key per digit by its identifier, so a digit 4 looks for `btn_4`; no confirming tap
  // follows the last one. A failed assertion leaves this lambda alone, not the test around it.
  auto enterPin = [&] {
    for (char digit : seed.pin)
      ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier(std::string("btn_") + digit)));
  };
  const Case cases[] = {
      {"PIN", "SecurityNoneAPI", enterPin},
      {"TOUCHID", "TouchConfirm", nullptr},
      {"IDENTITY", "IdentityNonToken", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    UserDefaults::standard().set(c.lock, "checkLocked");
    // The session is there: only the inbox button asks for the sign-off.
    SecurityToken::shared()->accessToken = issued->accessToken;
    auto home = UIViewController::make<HomeController>();
    // Counted before home is shown, so the wait below is for this home's own request and not one
    // from an earlier row. Once it has been made, home is past its start and the inbox button can
    // be tried.
    const size_t lists = callsTo(harness, "/messages/list");
    harness.show(home);
    ASSERT_TRUE(waitFor(harness, [&] { return callsTo(harness, "/messages/list") > lists; }));
    const bool touch = std::string(c.lock) == "TOUCHID";
    // The match comes a second later, with the prompt screen up.
    if (touch) LocalAuthenticationStandIn::shared()->enqueue({.error = std::nullopt, .delay = 1});
    ASSERT_TRUE(harness.driver().tap(home->btn_inbox.lock()));
    auto shown = home->presentedViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->className(), c.presented);
    // Same lookup by cast as for the token renewal, but over the sign-off screens that do not
    // renew a token. The key "inbox" is what makes the inbox follow the sign-off.
    std::string key;
    if (auto pin = std::dynamic_pointer_cast<SecurityNoneAPI>(shown)) key = pin->typeSercurity;
    if (auto prompt = std::dynamic_pointer_cast<TouchConfirm>(shown)) key = prompt->typeSercurity;
    if (auto face = std::dynamic_pointer_cast<IdentityNonToken>(shown)) key = face->typeSercurity;
    EXPECT_EQ(key, "inbox");
    if (c.signOff) c.signOff();
    if (touch) harness.driver().advance(1);
    // The IDENTITY row has neither a sign-off function nor a queued match, so it ends with the
    // check of the prompt and its key.
    if (c.signOff || touch) {
      // Home presents the sign-off screen first and the inbox afterwards, so the wait looks at the
      // type of the presented screen and not just at whether there is one.
      EXPECT_TRUE(waitFor(harness, [&] {
        return std::dynamic_pointer_cast<InboxController>(home->presentedViewController()) != nullptr;
      })) << harness.driver().dumpControllers();
    }
    // Drops the session and the screens, so the next row starts from the state that SetUp left.
    harness.restartProcess();
  }
}

TEST_F(HomeScreenTest, AWaitingPushedRequestOpensInsteadOfTheList) {
  // The approval screen asks for the request's details with this made-up token.
  harness.setExpectedAuthFailures(1);
  // Any token that is not empty will do: home then has nothing to renew and goes straight to the
  // waiting id. Both values must be in place before home is shown.
  SecurityToken::shared()->accessToken = "present";
  SecurityToken::shared()->transactionID = "T-9";
  auto home = showHome();
  auto shown = std::dynamic_pointer_cast<TransactionView>(home->presentedViewController());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->transactionID, "T-9");
  EXPECT_TRUE(SecurityToken::shared()->transactionID.empty()) << "taken by the approval screen";
  // The plain zero can be used because no other home was shown in this test.
  EXPECT_EQ(callsTo(harness, "/requests/list"), 0u);
}

TEST_F(HomeScreenTest, FlagsALockScreenLeftBeneathAreClearedOnceHomeAppears) {
  // With NONE home presents no lock screen and sends nothing, so the flags are read as home's own
  // appearance left them. They are checked right after showing, without running the clock.
  UserDefaults::standard().set("NONE", "checkLocked");
  auto session = SecurityToken::shared();
  session->isSecurityWillShow = true;
  session->isProcessingBiometrics = true;
  showHome();
  EXPECT_FALSE(session->isSecurityWillShow);
  EXPECT_FALSE(session->isProcessingBiometrics);
}

TEST_F(HomeScreenTest, TheQRScanFollowsTheCameraPermission) {
  // NONE keeps lock screens away, so whatever home presents below comes from the scan button.
  UserDefaults::standard().set("NONE", "checkLocked");
  auto camera = CameraStandIn::shared();
  auto home = showHome();
  // Advances by the length of the presentation animation so the new screen has settled, then gives
  // what home presents, or null if nothing came. Home has to be free of a presented screen before
  // each call, or the old one would be returned.
  auto scan = [&] {
    harness.driver().tapText(localizedText("text.activated.home.button.qr"));
    harness.driver().advance(UIPresentationAnimationDuration);
    return home->presentedViewController();
  };

  camera->setAuthorizationStatus(AVAuthorizationStatus::denied);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(scan());
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->attributedTitle());
  // The bundle name and the localized text are joined without a separator, so any space between
  // them has to be in the localized text.
  EXPECT_EQ(alert->attributedTitle()->string(), CFBundleName() + localizedText("text.barcode.scanner.alert.title"));
  ASSERT_TRUE(alert->attributedMessage());
  EXPECT_EQ(alert->attributedMessage()->string(), localizedText("text.barcode.scanner.alert.message"));
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), localizedText("button.title.cancel"));
  EXPECT_EQ(alert->actions()[1]->title(), localizedText("text.barcode.scanner.opensetting"));
  // Closing the alert is needed for the next step: left open, it would be what the restricted scan
  // returns, where null is expected.
  ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("button.title.cancel")));

  camera->setAuthorizationStatus(AVAuthorizationStatus::restricted);
  EXPECT_FALSE(scan());

  camera->setAuthorizationStatus(AVAuthorizationStatus::notDetermined);
  // The answer is set before the tap, because the tap is what asks for access.
  camera->setAccessAnswer(false);
  scan();
  // The condition is never true, so this uses up the whole 0.2 limit. Nothing is supposed to
  // appear, so there is no event to wait for, and the refusal needs time to come back.
  harness.runUntil([] { return false; }, 0.2);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(home->presentedViewController()) << "refused: nothing";

  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  // Tried last because it leaves the scanner open over home.
  EXPECT_TRUE(std::dynamic_pointer_cast<BarcodeScannerController>(scan()));
}

/// A screen for the start-screen helpers, with its spinner showing.
class StartScreenHelpersTest : public HomeScreenTest {
 protected:
  std::shared_ptr<UIViewController> screenWithSpinner() {
    auto screen = UIViewController::make<UIViewController>();
    harness.show(screen);
    showSpinner(*screen);
    harness.driver().runUntilIdle();
    // A non-fatal check, since GoogleTest's fatal ones cannot be used in a function that returns a
    // value. It shows that the overlay was there, so its later absence means something.
    EXPECT_TRUE(screen->view()->viewWithTag(kSpinnerOverlayTag));
    return screen;
  }
};

TEST_F(StartScreenHelpersTest, AVoidedActivationLeavesNothingThatOpensASessionOrNamesTheOwner) {
  auto& defaults = UserDefaults::standard();
  auto keystore = VexaKeystore::shared();
  // Adds the entries that are cleared below but are not left to the seeding, so their absence
  // afterwards is a real result.
  keystore->store("1234", "pkiSimPin");
  defaults.set("1234", "pinCode");
  defaults.set("[]", "pkiSimInfos");
  defaults.set(true, "isActivated");
  SecurityToken::shared()->accessToken = "a-token";
  // The expiry is stored under a key that ends in the vendor identifier, so the clearing has to
  // build the same key to find it.
  const std::string expiry = "refreshTokenExpiresTime" + std::string(AppHarness::vendorID);
  // These four show that the entries exist beforehand; without them the checks for absence below
  // could pass on a device that never had any.
  ASSERT_TRUE(keystore->load("refreshToken"));
  ASSERT_TRUE(defaults.object(expiry));
  ASSERT_TRUE(keystore->load("owner_cccd"));
  ASSERT_TRUE(AppPinStore::shared()->currentPin());

  // Without a screen only the clearing.
  resetActivationState(nullptr, "voided");
  harness.driver().runUntilIdle();
  // The SIM PIN is looked for in both stores, here and in the keystore loop, although this test
  // puts it in the keystore alone.
  for (const char* key : {"username", "deviceActivated", "isActivated", "pkiSimInfos", "pkiSimPin", "pinCode"})
    EXPECT_FALSE(defaults.object(key)) << key;
  EXPECT_FALSE(defaults.object(expiry));
  for (const char* entry : {"refreshToken", "owner_cccd", "owner_cccd_type", "pkiSimPin"})
    EXPECT_FALSE(keystore->load(entry)) << entry;
  EXPECT_FALSE(AppPinStore::shared()->currentPin());
  EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());
  EXPECT_FALSE(LoginHelper::shared()->isRefreshTokenValid());
  EXPECT_FALSE(harness.driver().topViewController()) << "no screen";

  // The second call finds the stores already cleared and still has to bring up the start screen.
  // The message, which had no screen to appear on in the first call, now shows as its toast.
  auto screen = screenWithSpinner();
  resetActivationState(screen, "The device has been deactivated");
  harness.driver().runUntilIdle();
  auto start = std::dynamic_pointer_cast<NewMainController>(screen->presentedViewController());
  ASSERT_TRUE(start);
  EXPECT_EQ(toastText(start), "The device has been deactivated");
}

TEST_F(StartScreenHelpersTest, TheStartScreenShowsTheMessageAndTheCallersSpinnerGoes) {
  auto screen = screenWithSpinner();
  presentNewMainController(screen, "Another device has been activated");
  harness.driver().runUntilIdle();
  auto start = std::dynamic_pointer_cast<NewMainController>(screen->presentedViewController());
  ASSERT_TRUE(start);
  // In this style the presenter's view stays in place beneath, so a spinner left on it would go on
  // turning there; that is why the helper has to remove it.
  EXPECT_EQ(start->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
  EXPECT_EQ(toastText(start), "Another device has been activated");
  EXPECT_FALSE(screen->view()->viewWithTag(kSpinnerOverlayTag));
  // This is the difference from `resetActivationState`: the device still counts as activated after
  // the start screen is shown.
  EXPECT_TRUE(UserDefaults::standard().boolValue("deviceActivated")) << "it changes no store";
}

TEST_F(StartScreenHelpersTest, APasswordLoginAnsweredReplacedEndsOnTheStartScreenWithTheServicesText) {
  harness.setExpectedAuthFailures(1);
  // Just the service learns of the replacement. The device still holds its activation and finds
  // out from the answer to the login.
  harness.service().setDeviceState(seed.deviceUUID, "REPLACED");
  auto screen = screenWithSpinner();
  auto answered = std::make_shared<bool>(false);
  LoginHelper::shared()->login(
      screen, AppHarness::ownerPassword, false,
      Completion<bool, std::string>("test", [answered](bool, std::string) { *answered = true; }));
  // Waits for the start screen itself, since the toast and the cleared stores are read from that
  // point on.
  ASSERT_TRUE(waitFor(harness, [&] {
    return std::dynamic_pointer_cast<NewMainController>(screen->presentedViewController()) != nullptr;
  }));
  auto start = std::dynamic_pointer_cast<NewMainController>(screen->presentedViewController());
  EXPECT_EQ(toastText(start), "Another device has been activated");
  // One entry from each store stands for the clearing that the voided activation test checks key
  // by key.
  EXPECT_FALSE(UserDefaults::standard().object("deviceActivated"));
  EXPECT_FALSE(VexaKeystore::shared()->load("refreshToken"));
}

}  // namespace
