#include "KORVANE_PELLIX/core/AppDelegate.h"
#include "KORVANE_PELLIX/core/SceneDelegate.h"
#include "KORVANE_PELLIX/program/ProgramSteps.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace {

struct Reply {
  std::atomic<bool> done{false};
  std::optional<LAError> error;
};

std::shared_ptr<Reply> prompt() {
  auto reply = std::make_shared<Reply>();
  LAContext::make()->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Unlock",
                                    [reply](bool, std::optional<NSError> error) {
                                      if (error) reply->error = laErrorCode(*error);
                                      reply->done = true;
                                    });
  return reply;
}

class ProgramStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIApplication::shared()->launch(std::make_shared<AppDelegate>(), [] { return std::make_shared<SceneDelegate>(); });
    driver.runUntilIdle();
    installBiometricPrompt();
  }
  ScriptPlayer::Result play(const std::string& text) {
    std::istringstream in(text);
    return ScriptPlayer::play(in, harness.env().containerPath() / "shots", nullptr, 1, programSteps());
  }

  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  UITestDriver driver;
};

TEST_F(ProgramStepsTest, ABiometricPromptIsAnsweredByThePersonOrByTheScript) {
  struct Case {
    const char* step;
    const char* action;
    std::optional<LAError> error;
  };
  const Case cases[] = {{"match", "Match", std::nullopt},
                        {"fail", "No match", LAError::authenticationFailed},
                        {"cancel", "Cancel", LAError::userCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // The prompt shows as an alert, and the step answers it.
    auto reply = prompt();
    driver.runUntilIdle();
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), kBiometricMatch);
    EXPECT_EQ(play(std::string("biometrics ") + c.step + "\n").errors, std::vector<std::string>{});
    ASSERT_TRUE(harness.runUntil([&] { return reply->done.load(); }));
    EXPECT_EQ(reply->error, c.error);
    EXPECT_FALSE(driver.topAlert());

    // Before a prompt, the step answers the next one: no alert shows.
    EXPECT_EQ(play(std::string("biometrics ") + c.step + "\n").errors, std::vector<std::string>{});
    auto next = prompt();
    ASSERT_TRUE(harness.runUntil([&] { return next->done.load(); }));
    EXPECT_EQ(next->error, c.error);
    EXPECT_FALSE(driver.topAlert());
  }
  EXPECT_EQ(play("biometrics maybe\n").errors, std::vector<std::string>{"line 1: biometrics match|fail|cancel"});
}

TEST_F(ProgramStepsTest, APushStepReachesTheApplicationAsThePushServiceDeliversIt) {
  auto result = play("push T-2 tap\npush T-1 cluster-1\npush\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{"line 3: push <transactionID> [<cluster>] [tap]"});
  std::vector<std::string> presented;
  for (const auto& record : UserNotificationsStandIn::shared()->records())
    if (record.call == "willPresent")
      presented.push_back(std::any_cast<std::string>(record.userInfo.at("transactionID")));
  EXPECT_EQ(presented, (std::vector<std::string>{"T-2", "T-1"}));
  EXPECT_EQ(std::any_cast<std::string>(AppDelegate::current()->userInfo.at("x-cluster-name")), "cluster-1");
}

}  // namespace
