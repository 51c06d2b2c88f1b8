#include "KORVANE_PELLIX/applock/PinSercurity.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;
using standin::RawBody;

/// The PIN lock over a caller's screen, as a gate puts it up, on a device whose PIN is the seed's.
class PinSercurityTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    openLock();
  }

  void openLock(const std::string& key = "orders_list") {
    presentSecurityScreen(*screen, SecurityScreenType::PinSercurity, key, Completion<bool>());
    harness.driver().runUntilIdle();
    lock = std::dynamic_pointer_cast<PinSercurity>(screen->presentedViewController());
    ASSERT_TRUE(lock);
  }

  /// Taps the keys as a person would, then lets the queued check run.
  void type(const std::string& keys) {
    for (char key : keys) {
      const std::string id = key == '<' ? "btn_del" : key == '>' ? "btn_enter" : std::string("btn_") + key;
      ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier(id))) << id;
    }
    harness.driver().runUntilIdle();
  }

  /// The circles as the owner sees them: '*' filled, '.' empty.
  std::string circles() {
    std::string shown;
    for (const auto& field : {lock->txt_1, lock->txt_2, lock->txt_3, lock->txt_4, lock->txt_5, lock->txt_6})
      shown += field.lock()->text().empty() ? '.' : '*';
    return shown;
  }

  std::string result() { return lock->lbl_res.lock()->text().value_or(""); }

  /// The right PIN, and the renewal it starts until the lock screen has settled.
  void enterRightPinAndSettle(const std::function<bool()>& done) {
    type(seed.pin);
    ASSERT_TRUE(harness.runUntil(done));
    harness.driver().runUntilIdle();
  }

  std::shared_ptr<PinSercurity> lock;
};

TEST_F(PinSercurityTest, TheKeypadFillsTheCirclesAndChecksByItself) {
  EXPECT_EQ(lock->nav_item_title.lock()->title(), localizedText("prompt.pin.enter"));
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow);
  type("12<<<");
  EXPECT_EQ(circles(), "......") << "delete on an empty entry does nothing";
  type("135>");
  EXPECT_EQ(circles(), "***...") << "the enter key does nothing";
  type("<");
  EXPECT_EQ(circles(), "**....");

  // Without a stored PIN a full entry stays as it is, counts nothing, and a seventh digit has no
  // circle left.
  AppPinStore::shared()->removePin();
  type("99997");
  EXPECT_EQ(circles(), "******");
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
  type("<");
  EXPECT_EQ(circles(), "*****.") << "delete empties the right-most filled circle";

  // With one, the sixth digit starts the check: a wrong PIN empties the circles and counts.
  ASSERT_TRUE(AppPinStore::shared()->setPin(seed.pin));
  type("<<<<<135791");
  EXPECT_EQ(circles(), "......");
  EXPECT_EQ(result(), PinLockout::attemptsLeftText(4));
  EXPECT_EQ(PinLockout::shared()->failedTime(), 1);
  EXPECT_TRUE(harness.service().requests().empty());
}

TEST_F(PinSercurityTest, WrongPinsLockAfterTheFifthAndTheCountHoldsAcrossARestart) {
  type("111111");
  type("222222");
  EXPECT_EQ(result(), PinLockout::attemptsLeftText(3));

  harness.restartProcess();
  screen = UIViewController::make<UIViewController>();
  harness.show(screen);
  openLock();
  EXPECT_EQ(lock->failedTime, 2) << "the new screen counts on from the store";
  type("333333");
  EXPECT_EQ(result(), PinLockout::attemptsLeftText(2));
  type("444444");
  type("555555");
  EXPECT_TRUE(PinLockout::shared()->isBlocked());
  harness.advance(1);
  EXPECT_EQ(result(), PinLockout::retryText(28)) << "the countdown runs on the screen";

  // During the lock the right PIN goes as a wrong one does; the countdown goes on to its end.
  type("666666");
  const std::string afterWrong = result();
  const int64_t failures = PinLockout::shared()->failedTime();
  type(seed.pin);
  EXPECT_EQ(circles(), "......");
  EXPECT_EQ(result(), afterWrong);
  EXPECT_EQ(PinLockout::shared()->failedTime(), failures + 1);
  harness.advance(30);
  EXPECT_EQ(result(), "");
  EXPECT_FALSE(PinLockout::shared()->isBlocked());
  EXPECT_TRUE(harness.service().requests("/login").empty()) << "nothing accepted by itself";

  // The right PIN typed after the lock renews the session, once.
  enterRightPinAndSettle([&] { return !harness.service().requests("/login").empty(); });
  EXPECT_EQ(harness.service().requests("/login").size(), 1);
  EXPECT_EQ(PinLockout::shared()->failedTime(), 0);
}

TEST_F(PinSercurityTest, TheRightPinOfflineClosesTheScreenAndResumesNothing) {
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  type(seed.pin);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_EQ(harness.driver().topViewController(), screen);
  EXPECT_FALSE(SecurityToken::shared()->isSecurityWillShow);
  EXPECT_TRUE(harness.service().requests().empty());
}

TEST_F(PinSercurityTest, AnExpiredOrRefusedRefreshTokenHandsOverToTheLogin) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"refused",
       [&] {
         harness.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reply(3209, "No"), ""});
       }},
      {"expired on the clock", [&] { harness.advance(harness.service().config().refreshTokenLifetime + 1); }},
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    arrange();
    enterRightPinAndSettle(
        [&] { return dynamic_cast<userLoginViewController*>(harness.driver().topViewController().get()); });
    auto login = std::dynamic_pointer_cast<userLoginViewController>(harness.driver().topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginFrom, "orders_list");
    EXPECT_EQ(login->presentingViewController(), screen) << "the lock screen gave way";
    EXPECT_EQ(toastText(login), localizedText("result.session.timedout"));
    screen->dismiss(/*animated=*/false);
    harness.advance(4);
    openLock();
  }
  EXPECT_EQ(harness.service().requests("/login").size(), 1u) << "nothing is sent with an expired refresh token";
}

TEST_F(PinSercurityTest, AnAcceptedRenewalReplacesTheTokenAndResumesTheKey) {
  screen->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();
  auto home = UIViewController::make<HomeController>();
  harness.show(home);
  screen = home;
  openLock("pushNotification");
  enterRightPinAndSettle([&] { return lock->presentedViewController() != nullptr; });
  EXPECT_NE(SecurityToken::shared()->accessToken, issued->accessToken);
  EXPECT_TRUE(harness.service().lookupToken(SecurityToken::shared()->accessToken));
  EXPECT_NE(logFileContents().find("[INFO] Pin security did close with handle pushNotification  \r\n"),
            std::string::npos);
  // Not in the table: a new home screen over the lock screen, and the request is not fetched again.
  EXPECT_TRUE(std::dynamic_pointer_cast<HomeController>(lock->presentedViewController()));
  EXPECT_EQ(lock->presentingViewController(), home);
  EXPECT_TRUE(harness.service().requests("/requests/info").empty());
  // The lock screen beneath got no disappearance call; the new home screen cleared its flag, so a
  // return to the foreground may put up the bearer check again.
  EXPECT_FALSE(SecurityToken::shared()->isSecurityWillShow);
}

TEST_F(PinSercurityTest, ARenewalWithoutATokenOrAReadableReplyLeavesTheScreenUp) {
  const std::pair<const char*, FaultAction> cases[] = {
      {"0 without a token", FaultAction::removeField("accessToken")},
      {"no error code", FaultAction::removeField("error")},
      {"not JSON", FaultAction::raw(RawBody::nonJSON)},
      {"dropped", FaultAction::drop()},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    harness.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, action, ""});
    const size_t before = harness.service().requests("/login").size();
    type(seed.pin);
    ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/login").size() > before; }));
    harness.advance(1);
    EXPECT_EQ(screen->presentedViewController(), lock);
    EXPECT_EQ(lock->presentedViewController(), nullptr);
    EXPECT_EQ(circles(), "******") << "the owner may delete and enter the PIN again";
    type("<<<<<<");
  }
}

TEST_F(PinSercurityTest, AnotherServiceErrorIsShownHereAndBelowAndDropsTheOperation) {
  harness.service().addFault(FaultRule{"/login", std::nullopt, {}, 1, FaultAction::reply(9999, "Service paused"), ""});
  enterRightPinAndSettle([&] { return screen->presentedViewController() == nullptr; });
  EXPECT_EQ(toastText(lock), "Service paused") << "shown on the lock screen first";
  EXPECT_EQ(toastText(), "Service paused");
  EXPECT_EQ(harness.driver().topViewController(), screen);
  EXPECT_EQ(harness.service().requests("/orders/list").size(), 0u);
}

}  // namespace
