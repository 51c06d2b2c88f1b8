/*
 * Drives the free functions that show toasts, open the login and lock screens, animate window
 * transitions, close the keyboard and add the code hint, all against an offline application
 * harness. The tests show a host screen, call a helper with it, then read the outcome from the
 * visible screen, the window's layer or the standard user defaults. Several helpers queue their
 * work, so the harness has to run before the outcome can be read; a few checks sit before that run
 * on purpose. The defaults are shared state, so keys a check depends on are set or cleared first.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"

#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace {

TEST(ViewControllerHelpersTest, ResultToastsShowOnTheMainThreadWhateverThreadCallsThem) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  const std::string failure = localizedText("result.server.connect.failure");
  // Joined piece by piece instead of through `remainingAttemptsText`, so the cases pin the full
  // stop after the message, the spaces and the place of the number.
  const std::string remaining =
      "Wrong PIN. " + localizedText("result.remaing.counter") + " 2 " + localizedText("result.time.to.attemp");
  const std::string remainingNone =
      "Wrong PIN. " + localizedText("result.remaing.counter") + " 0 " + localizedText("result.time.to.attemp");
  struct Case {
    const char* name;
    std::function<void(UIViewController&)> call;
    // Empty when the call must leave no toast at all, which is different from an empty toast.
    std::optional<std::string> shown;
  };
  // Status 0 drops the number from the failure text, while 500 goes in front of it. The three
  // helpers for remaining attempts differ at zero: the first shows nothing for 0 or -1, the second
  // still announces "0", and the third falls back to the bare message, without a full stop.
  const Case cases[] = {
      {"server failure 0", [](auto& s) { showServerFailure(s, 0); }, failure},
      {"server failure 500", [](auto& s) { showServerFailure(s, 500); }, "500 " + failure},
      {"remaining -1", [](auto& s) { showRemainingAttempts(s, "Wrong PIN", -1); }, std::nullopt},
      {"remaining 0", [](auto& s) { showRemainingAttempts(s, "Wrong PIN", 0); }, std::nullopt},
      {"remaining 2", [](auto& s) { showRemainingAttempts(s, "Wrong PIN", 2); }, remaining},
      {"with remaining 0", [](auto& s) { showMessageWithRemainingAttempts(s, "Wrong PIN", 0); }, remainingNone},
      {"or remaining 0", [](auto& s) { showMessageOrRemainingAttempts(s, "Wrong PIN", 0); }, "Wrong PIN"},
      {"or remaining 2", [](auto& s) { showMessageOrRemainingAttempts(s, "Wrong PIN", 2); }, remaining},
      {"no internet", [](auto& s) { showNoInternet(s); }, localizedText("result.interet.not.available")},
      {"code sent", [](auto& s) { showOTPSent(s); }, localizedText("result.otp.send")},
      {"session", [](auto& s) { showSessionTimeout(s); }, localizedText("result.session.timedout")},
      {"recovery", [](auto& s) { showInvalidRecoveryCode(s); }, localizedText("result.recovery.invalid")},
      {"localized", [](auto& s) { toastLocalized(s, "result.otp.send"); }, localizedText("result.otp.send")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The toast has to be readable on the host by the time this returns, although the helper was
    // called away from the main thread.
    fromWorker(harness, [&] { c.call(*host); });
    EXPECT_EQ(toastText(*host), c.shown);
    // Lets the toast go before the next case. The host is shared by all cases, so "remaining -1",
    // which expects none, would otherwise still find the "500" toast.
    harness.advance(4);
  }
  // On the main thread the helpers still queue; `toastLocalized` shows at once.
  showOTPSent(*host);
  // Nothing has run the queue since the call, so the toast is still pending. The next check can
  // therefore read the session text without the code toast getting in first.
  EXPECT_EQ(toastText(*host), std::nullopt);
  toastLocalized(*host, "result.session.timedout");
  EXPECT_EQ(toastText(*host), localizedText("result.session.timedout"));
}

TEST(ViewControllerHelpersTest, TheMessageWithItsRemainingAttemptsAlsoGoesToTheStandardOutput) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  // The capture has to be open before the call, and it closes only after the queue has run, so a
  // line printed by queued work is caught as well.
  StandardStreams::Capture output(StandardStreams::Stream::output);
  showMessageWithRemainingAttempts(*host, "Wrong PIN", 3);
  harness.driver().runUntilIdle();
  // Searches instead of comparing the whole output, so other lines may surround this one; the
  // newline pins where it ends, right after the attempts text.
  EXPECT_NE(output.stop().find("message:" + remainingAttemptsText("Wrong PIN", 3) + "\n"), std::string::npos);
}

TEST(ViewControllerHelpersTest, GoingToLoginFromAWorkerOpensTheLoginScreenWithTheKeyAndItsToast) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  // Seeded so that its absence further down proves that going to login removed it.
  UserDefaults::standard().set("1", "pinStatus");
  fromWorker(harness, [&] { goToLogin(*host, "credentials_approve"); });
  // The cast doubles as the check that the top screen is the login screen; on failure the
  // controller tree is printed to show what was there instead.
  auto login = std::dynamic_pointer_cast<userLoginViewController>(harness.driver().topViewController());
  ASSERT_TRUE(login) << harness.driver().dumpControllers();
  EXPECT_EQ(login->loginFrom, "credentials_approve");
  EXPECT_EQ(login->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
  EXPECT_FALSE(UserDefaults::standard().object("pinStatus"));
  EXPECT_EQ(toastText(*login), localizedText("result.session.timedout"));
  EXPECT_EQ(toastText(*host), std::nullopt) << "the toast is on the login screen";
  EXPECT_FALSE(harness.window()->layer()->animation("transition")) << "no window push";
}

TEST(ViewControllerHelpersTest, LockScreensGetTheKeyAndTheDeviceLockedFlagStaysEvenWhenRefused) {
  AppHarness harness(offlineHarness());
  // The flag's key starts with the vendor identifier, so it is built here from the harness's own
  // value and compared with what the helper returns.
  const std::string lockedKey = std::string(AppHarness::vendorID) + "-deviceLocked";
  EXPECT_EQ(deviceLockedKey(), lockedKey);
  struct Case {
    SecurityScreenType type;
    // True puts another screen on the host first, so the lock screen's presentation is refused.
    bool alreadyPresenting;
  };
  for (auto [type, alreadyPresenting] :
       {Case{SecurityScreenType::PinSercurity, false}, Case{SecurityScreenType::TouchSercurity, false},
        Case{SecurityScreenType::PinSercurity, true}}) {
    // Cleared in every round, so a true value read later comes from this round's call and not from
    // an earlier one.
    UserDefaults::standard().removeObject(lockedKey);
    // The biometric lock prompts by itself: the owner cancels only once the test has looked.
    if (type == SecurityScreenType::TouchSercurity)
      LocalAuthenticationStandIn::shared()->enqueue({.error = LAError::userCancel, .delay = 60});
    auto host = showHost(harness);
    if (alreadyPresenting) {
      host->present(UIViewController::make<SendScreen>(), /*animated=*/false);
      harness.driver().runUntilIdle();
    }
    // The completion holds its own reference, so an answer that arrives after this round has ended
    // still has a live vector to go to.
    auto answers = std::make_shared<std::vector<bool>>();
    presentSecurityScreen(*host, type, "orders_info",
                          Completion<bool>("lock screen", [answers](bool done) { answers->push_back(done); }));
    // The completion has already been called once, with false, before the queue runs: the answer
    // does not wait for the user to unlock.
    EXPECT_EQ(*answers, std::vector<bool>{false}) << "before the presentation";
    harness.driver().runUntilIdle();
    // Checked ahead of the branches because it holds for all three rounds, including the one where
    // no lock screen appears.
    EXPECT_TRUE(UserDefaults::standard().boolValue(lockedKey));
    auto top = harness.driver().topViewController();
    if (alreadyPresenting) {
      EXPECT_TRUE(std::dynamic_pointer_cast<SendScreen>(top)) << "the platform refused the second present";
    } else if (type == SecurityScreenType::PinSercurity) {
      auto pin = std::dynamic_pointer_cast<PinSercurity>(top);
      ASSERT_TRUE(pin);
      EXPECT_EQ(pin->typeSercurity, "orders_info");
    } else {
      auto touch = std::dynamic_pointer_cast<TouchSercurity>(top);
      ASSERT_TRUE(touch);
      EXPECT_EQ(touch->typeSercurity, "orders_info");
      // The queued biometric answer is a cancel delayed by 60, so the clock moves that far to
      // release it; the lock screen must then leave the host.
      harness.driver().advance(60);
      EXPECT_TRUE(harness.runUntil([&] { return host->presentedViewController() == nullptr; }));
    }
  }
  // The last round left the flag true, so it is cleared again before the local verification is
  // tried.
  UserDefaults::standard().removeObject(lockedKey);
  auto host = showHost(harness);
  lockAndVerifyLocally(*host, "credentials_approve");
  harness.driver().runUntilIdle();
  EXPECT_TRUE(UserDefaults::standard().boolValue(lockedKey));
  // Under the face check it starts once shown.
  auto face = std::dynamic_pointer_cast<IdentityToken>(host->presentedViewController());
  ASSERT_TRUE(face);
  EXPECT_EQ(face->typeSercurity, "credentials_approve");
  // The transition is looked up on the window's layer, not on the presented screen's, under the
  // same "transition" key as the other pushes.
  auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
  ASSERT_TRUE(push);
  EXPECT_EQ(push->subtype(), CATransitionSubtype::fromTop);
}

TEST(ViewControllerHelpersTest, ThePushTransitionGoesOnTheWindowOnlyWhenTheScreenIsInOne) {
  AppHarness harness(offlineHarness());
  // Its view is loaded but sits in no window, so there is no window layer to animate and the call
  // must leave the harness's window alone.
  auto offscreen = UIViewController::make<SendScreen>();
  offscreen->loadViewIfNeeded();
  animateTransitionFromRight(*offscreen);
  EXPECT_FALSE(harness.window()->layer()->animation("transition"));
  auto host = showHost(harness);
  for (auto [run, subtype] : {std::pair{&animateTransitionFromRight, CATransitionSubtype::fromRight},
                              std::pair{&animateTransitionFromLeft, CATransitionSubtype::fromLeft}}) {
    run(*host);
    auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type(), CATransitionType::push);
    EXPECT_EQ(push->subtype(), subtype);
    EXPECT_EQ(push->duration(), 0.2);
    // Outlasts the 0.2 push, so the second round does not start while the first transition is
    // still running.
    harness.advance(0.3);
  }
}

TEST(ViewControllerHelpersTest, GoingBackPushesFromTheLeftThenDismissesUnanimatedAndCallsBackOnce) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto shown = UIViewController::make<SendScreen>();
  presentOverFullScreen(*host, shown);
  // Gives the presentation time to settle before the dismissal begins.
  harness.advance(0.3);
  ASSERT_EQ(host->presentedViewController(), shown);
  auto calls = std::make_shared<int>(0);
  dismissFromLeft(*shown, [calls] { ++*calls; });
  // Read before the harness runs again: the push must be on the window as soon as
  // `dismissFromLeft` returns.
  auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
  ASSERT_TRUE(push);
  EXPECT_EQ(push->subtype(), CATransitionSubtype::fromLeft);
  // Stops at the first callback, so the checks below describe that moment: one call made, and the
  // screen already gone from the host.
  harness.runUntil([&] { return *calls > 0; });
  EXPECT_EQ(*calls, 1);
  EXPECT_FALSE(host->presentedViewController());
}

/// A field that says no to giving up the keyboard unless forced.
class StubbornField : public UITextFieldDelegate {
 public:
  // Refusing here blocks an ordinary request to resign; a forced end of editing goes through
  // regardless.
  bool textFieldShouldEndEditing(UITextField&) override { return false; }
};

TEST(ViewControllerHelpersTest, KeyboardTapsCloseTheKeyboardAndLetButtonsHaveTheirTaps) {
  struct Case {
    const char* name;
    void (*install)(UIViewController&);
    // Whether the installed tap closes the keyboard even when the field's delegate refuses.
    bool forced;
  };
  for (auto [name, install, forced] :
       {Case{"end-editing tap", &addEndEditingTapGesture, true}, Case{"hide keyboard", &hideKeyBoard, false}}) {
    SCOPED_TRACE(name);
    AppHarness harness(offlineHarness());
    auto host = showHost(harness);
    // Covers y from 200 to 240, so the tap at (195, 320) lands 80 points below its lower edge.
    auto field = UIView::make<UITextField>(CGRect{20, 200, 350, 40});
    host->view()->addSubview(field);
    install(*host);
    auto& driver = harness.driver();
    // Taps are aimed by frame, so the views are laid out before the first one.
    driver.layout();
    ASSERT_TRUE(driver.tap(field));
    EXPECT_TRUE(field->isFirstResponder());
    // Above the keyboard, which takes the touches that land on it.
    ASSERT_TRUE(driver.tap(CGPoint{195, 320}));
    EXPECT_FALSE(field->isFirstResponder()) << "a tap outside the fields";
    // Opens the keyboard again, so the button is tapped while the gesture has something to close.
    // A gesture that swallowed the touch would leave the count at 0.
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(driver.tap(host->button));
    EXPECT_EQ(host->taps, 1) << "the tapped button still gets its action";
    // A field that refuses to resign gives in only to the forced form.
    auto stubborn = std::make_shared<StubbornField>();
    field->setDelegate(stubborn);
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(driver.tap(CGPoint{195, 320}));
    // With the forced form the field has resigned; with the plain one it keeps the keyboard.
    EXPECT_EQ(field->isFirstResponder(), !forced);
  }
}

TEST(ViewControllerHelpersTest, TheCodeHintSitsUnderItsAnchorTwentyPointsInFromTheSides) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  // Spans 390 points and ends at y = 150. The hint is expected at x = 20, with a width of 390 - 2
  // * 20 = 350, and at y = 160, which is 10 points below the anchor.
  auto anchor = UIView::make(CGRect{0, 100, 390, 50});
  host->view()->addSubview(anchor);
  addOTPHintLabel(*host->view(), *anchor);
  harness.driver().layout();
  // Found by its visible text because the helper's result is not used; the cast then checks the
  // label's class.
  auto hint =
      std::dynamic_pointer_cast<UILabel_message_otp>(harness.driver().findText(localizedText("label.otp.enter")));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->frame().origin.x, 20);
  EXPECT_EQ(hint->frame().size.width, 350);
  EXPECT_EQ(hint->frame().origin.y, 160);
}

}  // namespace
