/*
 * Confirms a logout from the settings' screen and checks what the service's answer to `/revoke`
 * does to the session. An accepted or refused token ends on the login screen, an unknown
 * registration on the start screen, and a missing network or unknown code leaves the owner signed
 * in. Faults are queued before the confirm tap, and the tests then wait for the resulting screen
 * or toast.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/LogoutViewController.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "tests/KORVANE_PELLIX/session/ForegroundTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

class LogoutTest : public ForegroundTest {
 protected:
  /// The logout screen as the settings open it, and its confirm button tapped.
  std::shared_ptr<LogoutViewController> confirmLogout() {
    // Returns right after the tap without waiting for an answer, so each test waits for its own
    // outcome.
    auto logout = UIViewController::make<LogoutViewController>();
    presentOverFullScreen(*home, logout);
    driver().runUntilIdle();
    EXPECT_TRUE(driver().findText(localizedText("prompt.logout.question")));
    EXPECT_TRUE(driver().tap(driver().findIdentifier("btn_continue_logout")));
    return logout;
  }
  // Logging out empties the access token but keeps the refresh token, so the biometric login can
  // still renew the session.
  void expectLoggedOut() {
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<userLoginViewController>(top()) != nullptr; }))
        << driver().dumpControllers();
    EXPECT_EQ(std::dynamic_pointer_cast<userLoginViewController>(top())->loginFrom, "logout");
    EXPECT_TRUE(UserDefaults::standard().boolValue("logOut"));
    EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());
    EXPECT_TRUE(LoginHelper::shared()->isRefreshTokenValid()) << "kept for the biometric login";
  }
  void answerRevoke(int code, const std::string& text) {
    harness.service().addFault(FaultRule{"/revoke", std::nullopt, {}, 1, FaultAction::reply(code, text), ""});
  }
};

TEST_F(LogoutTest, OfflineNothingIsSentAndAnUnknownCodeKeepsTheSession) {
  const std::string token = SecurityToken::shared()->accessToken;
  driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  auto logout = confirmLogout();
  driver().runUntilIdle();
  EXPECT_EQ(calls("/revoke"), 0u);
  EXPECT_EQ(toastOn(logout), localizedText("result.interet.not.available"));
  // Lets the offline toast go first; otherwise the wait below would be met by the old toast before
  // the service had answered.
  harness.advance(4);

  driver().changeDevice([](DeviceFacts& device) { device.networkReachable = true; });
  answerRevoke(1, "Try again later");
  ASSERT_TRUE(driver().tap(driver().findIdentifier("btn_continue_logout")));
  ASSERT_TRUE(waitFor([&] { return toastOn(logout).has_value(); }));
  EXPECT_EQ(toastOn(logout), "Try again later");
  EXPECT_EQ(top(), logout);
  EXPECT_FALSE(UserDefaults::standard().boolValue("logOut"));
  EXPECT_EQ(std::string(SecurityToken::shared()->accessToken), token);
}

TEST_F(LogoutTest, AcceptedTheOwnerIsLoggedOutHereAndNoCheckFollows) {
  confirmLogout();
  expectLoggedOut();
  EXPECT_EQ(calls("/revoke"), 1u);
  const size_t lists = calls("/requests/list");
  // The logout left the token empty, so a filled one is put in to show that the check is skipped
  // because of the logout and not for want of a token.
  SecurityToken::shared()->accessToken = "a-token-from-elsewhere";
  comeBack();
  EXPECT_FALSE(anyCheck()) << "no bearer check after a logout";
  EXPECT_EQ(calls("/requests/list"), lists);
}

TEST_F(LogoutTest, ARefusedTokenCountsAsALogout) {
  // The code decides: 3000 ends in a full logout, whereas the 1 used above keeps the session and
  // only shows its text.
  answerRevoke(3000, "Unauthorized");
  confirmLogout();
  expectLoggedOut();
}

TEST_F(LogoutTest, ARegistrationTheServiceNoLongerKnowsGoesBackToTheStart) {
  answerRevoke(3212, "This device was removed");
  confirmLogout();
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<NewMainController>(top()) != nullptr; }))
      << driver().dumpControllers();
  ASSERT_TRUE(waitFor([&] { return toastOn(top()).has_value(); }));
  EXPECT_EQ(toastOn(top()), "This device was removed");
  // The key has to be absent, unlike after an ordinary logout, where it is true and leads to the
  // login screen.
  EXPECT_FALSE(UserDefaults::standard().object("logOut"));
}

}  // namespace
