/*
 * Follows a PIN change through its screens: SecurityNoneAPI takes the current PIN, CreateChangePin
 * the new one, ConfirmChangePin its repetition, and ResultController shows the outcome. SetUp
 * stops at the first step and toConfirmation goes one further. Digits go to the screen on top, so
 * the order of the entries decides which step receives them. The tests check that the stored PIN
 * changes on a match alone, that mismatches do not count towards the lockout, and that the screens
 * close back to the host.
 */
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/ConfirmChangePin.h"
#include "KORVANE_PELLIX/applock/CreateChangePin.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/security/SecKeychainTesting.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr char kNewPin[] = "246811";  // one digit from the current one

// Null when another kind of screen is on top, so asserting the result also checks that the
// transition took place.
template <class Screen>
std::shared_ptr<Screen> onTop(AppHarness& harness) {
  return std::dynamic_pointer_cast<Screen>(harness.driver().topViewController());
}

/// The change as the settings screen starts it: the PIN sign-off with "change_pin" over `host`,
/// the current PIN entered there, and the first step shown.
class ChangePinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored before the sign-off is shown, because the digits entered there are checked against
    // it.
    ASSERT_TRUE(AppPinStore::shared()->setPin(kPin));
    host = showHost(harness);
    // "change_pin" makes a right PIN lead on to CreateChangePin; with "notifi_confirm", used
    // further down, the sign-off just closes.
    signOff = presentFrom<SecurityNoneAPI>(harness, *host,
                                           [](SecurityNoneAPI& screen) { screen.typeSercurity = "change_pin"; });
    enterDigits(harness, kPin);
    create = onTop<CreateChangePin>(harness);
    ASSERT_TRUE(create) << harness.driver().dumpControllers();
  }

  // Returns null when the first step refuses the PIN, as it does for the current one, since
  // CreateChangePin then stays on top.
  std::shared_ptr<ConfirmChangePin> toConfirmation(const std::string& newPin = kNewPin) {
    enterDigits(harness, newPin);
    return onTop<ConfirmChangePin>(harness);
  }

  // Declared first, so it is destroyed after the screens held below it.
  AppHarness harness{offlineHarness()};
  std::shared_ptr<SendScreen> host;
  std::shared_ptr<SecurityNoneAPI> signOff;
  std::shared_ptr<CreateChangePin> create;
};

TEST_F(ChangePinTest, TheNewPinMustDifferAndTheConfirmationMustMatchWithoutAnyCounting) {
  EXPECT_EQ(create->presentingViewController(), signOff) << "the keypad stays below";
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromRight);
  EXPECT_EQ(create->nav_item_title.lock()->title(), localizedText("prompt.pin.change"));
  EXPECT_EQ(create->lbl_form.lock()->text(), localizedText("prompt.pin.new.create"));

  // The current PIN offered as the new one: refused with a message, the boxes emptied and the same
  // screen kept.
  enterDigits(harness, kPin);
  EXPECT_EQ(resultLine(*create), localizedText("result.pin.not.different"));
  EXPECT_EQ(create->enteredPin(), "");
  EXPECT_EQ(onTop<CreateChangePin>(harness), create);

  auto confirm = toConfirmation();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(create->enteredPin(), "") << "emptied once the confirmation shows";
  EXPECT_EQ(confirm->lbl_form.lock()->text(), localizedText("prompt.pin.new.confirm"));
  // On the sign-off one wrong PIN leaves 4 attempts, so six would go past its limit. Here they are
  // comparisons between two new entries, and both the count and the block must stay untouched.
  for (int i = 0; i < 6; ++i) {
    enterDigits(harness, "111111");
    EXPECT_EQ(resultLine(*confirm), localizedText("result.pin.not.match"));
    EXPECT_EQ(confirm->enteredPin(), "");
  }
  EXPECT_EQ(onTop<ConfirmChangePin>(harness), confirm);
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
  EXPECT_FALSE(PinLockout::shared()->isBlocked());
  EXPECT_EQ(AppPinStore::shared()->currentPin(), kPin) << "nothing stored";
}

TEST_F(ChangePinTest, AMatchStoresThePinAndTheOutcomeLeadsBackToThePresenter) {
  auto confirm = toConfirmation();
  ASSERT_TRUE(confirm);
  enterDigits(harness, kNewPin);
  auto result = onTop<ResultController>(harness);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lbl_result.lock()->text(), localizedText("result.pin.change.success"));
  EXPECT_EQ(AppPinStore::shared()->currentPin(), kNewPin);

  harness.advance(3);
  EXPECT_EQ(harness.driver().topViewController(), host) << harness.driver().dumpControllers();
  // Each screen must have lost its presenter, so none of the four is left presented behind the
  // host.
  for (const auto& gone : std::vector<std::shared_ptr<UIViewController>>{signOff, create, confirm, result})
    EXPECT_FALSE(gone->presentingViewController()) << gone->className();
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);

  // Only the new PIN signs off from now on.
  auto next = presentFrom<SecurityNoneAPI>(harness, *host,
                                           [](SecurityNoneAPI& screen) { screen.typeSercurity = "notifi_confirm"; });
  // The old PIN is now an ordinary wrong entry and is counted, which leaves 4 attempts.
  enterDigits(harness, kPin);
  EXPECT_EQ(resultLine(*next), PinLockout::attemptsLeftText(4));
  enterDigits(harness, kNewPin);
  EXPECT_FALSE(host->presentedViewController());

  // And the PIN lock screen (offline, so the right PIN only closes it).
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  // The completion is empty, so what the test can observe is whether the lock screen stays or
  // goes.
  presentSecurityScreen(*host, SecurityScreenType::PinSercurity, "orders_list", Completion<bool>());
  harness.driver().runUntilIdle();
  auto lock = std::dynamic_pointer_cast<PinSercurity>(host->presentedViewController());
  ASSERT_TRUE(lock);
  enterDigits(harness, kPin);
  harness.driver().runUntilIdle();
  // The wrong PIN must leave the very same lock screen up, not a new one in its place.
  EXPECT_EQ(host->presentedViewController(), lock);
  enterDigits(harness, kNewPin);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(host->presentedViewController());
  // The old PIN was entered twice since the change, so zero shows that the right PIN clears the
  // count.
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
}

TEST_F(ChangePinTest, BackOnTheConfirmationGivesAFreshFirstStepAndBackThereLeavesTheChange) {
  enterDigits(harness, kPin);  // a message on the first step
  auto confirm = toConfirmation();
  ASSERT_TRUE(confirm);
  // A partial entry: two digits are not submitted, so the confirmation is still on top when back
  // is tapped.
  enterDigits(harness, "12");
  tapBack(harness, *confirm);
  EXPECT_EQ(onTop<CreateChangePin>(harness), create);
  EXPECT_EQ(runningPush(harness), CATransitionSubtype::fromLeft);
  EXPECT_EQ(create->enteredPin(), "");
  EXPECT_EQ(resultLine(*create), "");

  // One tap undoes two presentations, since the sign-off keypad was still lying under the first
  // step.
  tapBack(harness, *create);
  EXPECT_EQ(harness.driver().topViewController(), host) << "the first step and the keypad below it";
  EXPECT_FALSE(signOff->presentingViewController());
  EXPECT_EQ(AppPinStore::shared()->currentPin(), kPin);
}

TEST_F(ChangePinTest, AKeychainThatRefusesTheNewPinKeepsTheOldOneAndSaysSo) {
  auto confirm = toConfirmation();
  ASSERT_TRUE(confirm);
  // Set once the confirmation is up, so the refused write is that of the new PIN and not the one
  // in SetUp.
  SecKeychainSetFailures({.refuseWrites = true});
  enterDigits(harness, kNewPin);
  EXPECT_EQ(onTop<ConfirmChangePin>(harness), confirm) << "no outcome screen";
  EXPECT_EQ(resultLine(*confirm), localizedText("result.pin.change.failure"));
  // Emptied after the failure, so the next six digits make a full new entry on the same screen.
  EXPECT_EQ(confirm->enteredPin(), "");
  SecKeychainSetFailures({});
  EXPECT_EQ(AppPinStore::shared()->currentPin(), kPin);

  // Once the keychain takes it, the same confirmation stores it.
  enterDigits(harness, kNewPin);
  EXPECT_TRUE(onTop<ResultController>(harness));
  EXPECT_EQ(AppPinStore::shared()->currentPin(), kNewPin);
}

}  // namespace
