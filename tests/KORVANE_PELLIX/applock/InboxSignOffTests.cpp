/*
 * Follows a tap on the home screen's inbox button to the open inbox, once per lock type that asks
 * for a sign-off here. The type stored under "checkLocked" decides which screen comes up, and the
 * branch for it checks the class and gives the sign-off: digits, a biometric prompt or a face
 * hand-back. The branches then meet in the same end state, one inbox presented by the home screen.
 */
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/core/HomeController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The home screen's inbox button asks for the sign-off of the stored lock type; the owner gives
// it as they would, and the inbox opens over the home screen.
TEST(InboxSignOffTest, TheHomeScreensInboxOpensAfterTheSignOffOfEachLockType) {
  // std::string rather than const char*, so that the comparisons with literals below compare text
  // and not addresses.
  for (const std::string lock : {"PIN", "TOUCHID", "IDENTITY"}) {
    SCOPED_TRACE(lock);
    AppHarness harness{offlineHarness()};
    UserDefaults::standard().set(lock, "checkLocked");
    ASSERT_TRUE(AppPinStore::shared()->setPin(kPin));
    // The prompt's reply has to be queued before the tap, because the prompt runs without further
    // input from the test. It is queued in all three passes, though the TOUCHID branch is the one
    // that waits for a prompt.
    LocalAuthenticationStandIn::shared()->enqueue({});
    auto home = UIViewController::make<HomeController>();
    harness.show(home);
    harness.driver().runUntilIdle();
    ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_inbox")))
        << harness.driver().dumpControllers();
    harness.driver().runUntilIdle();

    auto signOff = home->presentedViewController();
    if (lock == "PIN") {
      ASSERT_TRUE(std::dynamic_pointer_cast<SecurityNoneAPI>(signOff)) << harness.driver().dumpControllers();
      enterDigits(harness, kPin);
    } else if (lock == "TOUCHID") {
      auto screen = std::dynamic_pointer_cast<TouchConfirm>(signOff);
      ASSERT_TRUE(screen) << harness.driver().dumpControllers();
      ASSERT_TRUE(harness.runUntil([&] { return !screen->isPrompting(); }));
    } else {
      auto screen = std::dynamic_pointer_cast<IdentityNonToken>(signOff);
      ASSERT_TRUE(screen) << harness.driver().dumpControllers();
      // The face check arrives some time after its sign-off screen, so the test waits for it
      // instead of relying on the idle run above.
      ASSERT_TRUE(harness.runUntil([&] { return screen->presentedViewController() != nullptr; }));
      harness.driver().runUntilIdle();
      // What the face screen does after a successful check: it goes, then hands the check back.
      ASSERT_TRUE(std::dynamic_pointer_cast<VEXAFaceMatchController>(screen->presentedViewController()));
      screen->presentedViewController()->dismiss(/*animated=*/false);
      harness.driver().runUntilIdle();
      screen->runSignedOffOperation();
    }
    harness.driver().runUntilIdle();
    if (lock == "IDENTITY") {
      EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
    }
    // Read from home again, because signOff still points to the screen that the inbox has
    // replaced.
    EXPECT_TRUE(std::dynamic_pointer_cast<InboxController>(home->presentedViewController()))
        << harness.driver().dumpControllers();
    EXPECT_EQ(presentationsOf("InboxController"), 1);
  }
}

}  // namespace
