/*
 * Puts the biometric and the face lock over a home screen and follows each to its end: closed,
 * still showing, handed over to the login, or resumed. A successful check leads to a renewal of
 * the session, and the key the lock was opened with then decides where the user lands. Biometric
 * results are queued or set before the prompt that uses them, since the lock prompts by itself.
 * Counts of login requests include the one made when the app starts, so one renewal after a check
 * makes two.
 */
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/session/ForegroundTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;
using Outcome = LocalAuthenticationStandIn::Outcome;

class UnlockScreensTest : public ForegroundTest {
 protected:
  void fault(const std::string& path, FaultAction action) {
    harness.service().addFault(FaultRule{path, std::nullopt, {}, 1, std::move(action), ""});
  }
  // Gives null when something else, or nothing, is presented once the queues are idle, as when the
  // lock has already closed itself. The completion passed in is empty, so results are seen through
  // the screens.
  std::shared_ptr<TouchSercurity> biometricLock(const std::string& key) {
    presentSecurityScreen(*home, SecurityScreenType::TouchSercurity, key, Completion<bool>());
    driver().runUntilIdle();
    return std::dynamic_pointer_cast<TouchSercurity>(home->presentedViewController());
  }
  /// The face lock as the gate puts it up, with the face screen over it.
  std::shared_ptr<IdentityToken> faceLock(const std::string& key) {
    presentIdentityLock(*home, key, /*withToken=*/true);
    driver().runUntilIdle();
    auto lock = std::dynamic_pointer_cast<IdentityToken>(home->presentedViewController());
    if (!lock) return nullptr;
    EXPECT_EQ(lock->typeSercurity, key);
    EXPECT_TRUE(waitFor([&] {
      return std::dynamic_pointer_cast<VEXAFaceMatchController>(lock->presentedViewController()) != nullptr;
    })) << "the face check starts by itself";
    return lock;
  }
  /// What the face screen does after a successful check: it closes, then hands back.
  void faceMatched(IdentityToken& lock) {
    // The face screen goes first, so that the lock is uncovered when the renewal presents whatever
    // comes next.
    if (auto face = lock.presentedViewController()) face->dismiss(/*animated=*/false);
    driver().runUntilIdle();
    lock.renewSessionAfterFaceCheck();
  }
  // Returns void because the fatal assertions of the test library cannot be used in a function
  // that returns a value.
  void expectLoginWith(const std::string& key) {
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<userLoginViewController>(top()) != nullptr; }))
        << driver().dumpControllers();
    EXPECT_EQ(std::dynamic_pointer_cast<userLoginViewController>(top())->loginFrom, key);
    // The login hangs on the home screen and not on the lock, so the lock is no longer between
    // them.
    EXPECT_EQ(top()->presentingViewController(), home);
    EXPECT_EQ(toastOn(top()), localizedText("result.session.timedout"));
  }
  /// A new home screen over `lock`, which stays: the operation of the key is not repeated.
  void expectNewHomeOver(const std::shared_ptr<UIViewController>& lock) {
    ASSERT_TRUE(waitFor([&] {
      auto shown = std::dynamic_pointer_cast<HomeController>(top());
      // The old home screen has the same type, so the object itself is compared to tell a new one
      // apart.
      return shown && shown != home;
    })) << driver().dumpControllers();
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeController>(top())) << driver().dumpControllers();
    EXPECT_EQ(top()->presentingViewController(), lock);
  }
  bool hasBackButton(AuthenticationPromptScreen& lock) { return lock.navItem.lock()->leftBarButtonItem() != nullptr; }
};

TEST_F(UnlockScreensTest, TheBiometricLockPromptsByItselfAndClosesOnARefusal) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<std::string> toastKey;
  };
  // A cancel is the result of a prompt and is queued. The other two rows change the state of the
  // biometrics, so they are unavailable before a prompt could answer. Only these two have a toast.
  const Case cases[] = {
      {"cancelled", [] { biometrics()->enqueue(Outcome{LAError::userCancel}); }, std::nullopt},
      {"locked out",
       [] {
         // One flag is changed in a copy of the current state, and the rest stays as it was.
         auto state = biometrics()->state();
         state.lockedOut = true;
         biometrics()->setState(state);
       },
       "alert.biometrics.error.lockedOut"},
      {"not enrolled",
       [] {
         LocalAuthenticationStandIn::State state;
         state.biometryEnrolled = false;
         biometrics()->setState(state);
       },
       "alert.biometrics.error.notEnroll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The result is not used: the lock is expected to close, and home on top is the check.
    biometricLock("orders_list");
    ASSERT_TRUE(waitFor([&] { return top() == home; })) << driver().dumpControllers();
    EXPECT_EQ(toastOn(home), c.toastKey ? std::optional(localizedText(*c.toastKey)) : std::nullopt);
    // Lets the toast go, so that the next row reads its own.
    harness.advance(4);
    biometrics()->setState({});
  }
  // Two of the three rows count as unavailable; a cancelled prompt is not logged that way.
  EXPECT_EQ(logLinesWith("Biometrics Not available"), 2u);
  EXPECT_EQ(calls("/login"), 1u) << "the start's renewal only";
}

TEST_F(UnlockScreensTest, TheBiometricFallbackStaysAndAMatchRenewsAndResumes) {
  // Queued before the lock opens, because the prompt comes up without a tap.
  biometrics()->enqueue(Outcome{LAError::userFallback});
  auto lock = biometricLock("go_home");
  ASSERT_TRUE(lock);
  // A lock opened for "go_home" offers no way back, while the one for "qrScan" in the next test
  // does.
  EXPECT_FALSE(hasBackButton(*lock));
  ASSERT_TRUE(waitFor([&] { return biometrics()->evaluations().size() == 1; }));
  driver().runUntilIdle();
  EXPECT_EQ(top(), lock) << "no way to the PIN from here";
  // The reason is a single blank and the fallback title is left unset.
  EXPECT_EQ(biometrics()->evaluations().at(0).localizedReason, " ");
  EXPECT_FALSE(biometrics()->evaluations().at(0).localizedFallbackTitle);

  // Retry prompts again; a match with an expired refresh token hands over to the login.
  biometrics()->enqueue(Outcome{});
  // Moves the clock one past the refresh token's lifetime. The match itself succeeds, and it is
  // the renewal after it that cannot go ahead.
  harness.advance(harness.service().config().refreshTokenLifetime + 1);
  ASSERT_TRUE(driver().tap(driver().findIdentifier("btn_retry")));
  expectLoginWith("go_home");
  // The fallback and the retry make two prompts; handing over to the login adds none.
  EXPECT_EQ(biometrics()->evaluations().size(), 2u);
}

TEST_F(UnlockScreensTest, AfterAMatchAKeyOutsideTheScreensTableLandsOnANewHome) {
  biometrics()->enqueue(Outcome{});
  auto lock = biometricLock("qrScan");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(hasBackButton(*lock));
  expectNewHomeOver(lock);
  // The start's renewal and the one after the match: the session is renewed even though the key
  // has no operation to resume.
  EXPECT_EQ(calls("/login"), 2u);
}

TEST_F(UnlockScreensTest, TheFaceLockRenewsAfterTheHandBack) {
  // An expired or refused refresh token: the login with the key.
  for (const char* ending : {"3208", "expired"}) {
    SCOPED_TRACE(ending);
    auto lock = faceLock("orders_list");
    ASSERT_TRUE(lock);
    // "expired" comes second because the clock is not turned back. Run first, it would leave the
    // refresh token expired for the other round as well.
    if (std::string(ending) == "expired") {
      harness.advance(harness.service().config().refreshTokenLifetime + 1);
    } else {
      fault("/login", FaultAction::reply(3208, "Session expired"));
    }
    faceMatched(*lock);
    expectLoginWith("orders_list");
    // Closing the login leaves home on top again, ready for the next round's lock.
    top()->dismiss(false);
    driver().runUntilIdle();
  }
}

TEST_F(UnlockScreensTest, TheFaceLockResumesOnlyWithATokenAndStaysVisibleWithout) {
  // Accepted without a token: the screen stays, and it can be seen.
  auto lock = faceLock("go_home");
  ASSERT_TRUE(lock);
  EXPECT_FALSE(hasBackButton(*lock));
  // The service accepts the renewal, but its reply lacks the token, so code 0 alone must not open
  // the lock.
  fault("/login", FaultAction::removeField("accessToken"));
  faceMatched(*lock);
  // The start's renewal is the first request and this one the second. Without the wait, the lock
  // could still be on top merely because the reply had not come.
  ASSERT_TRUE(waitFor([&] { return calls("/login") == 2; }));
  driver().runUntilIdle();
  EXPECT_EQ(top(), lock);
  EXPECT_EQ(lock->view()->alpha(), 1);

  // With a token the key resumes, without the PIN lock's log line.
  const std::string before = SecurityToken::shared()->accessToken;
  // The fault is used up by now, so the check started here ends in a renewal that brings a token.
  ASSERT_TRUE(driver().tap(driver().findIdentifier("btn_retry")));
  ASSERT_TRUE(waitFor(
      [&] { return std::dynamic_pointer_cast<VEXAFaceMatchController>(lock->presentedViewController()) != nullptr; }));
  faceMatched(*lock);
  ASSERT_TRUE(waitFor([&] { return top() == home; })) << driver().dumpControllers();
  // A changed token shows that the lock closed because of a new renewal and not on the strength of
  // the old session.
  EXPECT_NE(std::string(SecurityToken::shared()->accessToken), before);
  EXPECT_EQ(logLinesWith("Pin security did close with handle"), 0u);

  // "qrConfirm" is not in the face lock's table.
  auto qr = faceLock("qrConfirm");
  ASSERT_TRUE(qr);
  faceMatched(*qr);
  // The renewal succeeds here too; the lock stays underneath because its key has no entry to
  // resume.
  expectNewHomeOver(qr);
}

}  // namespace
