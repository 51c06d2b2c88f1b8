/*
 * Presents the settings alert over a plain controller and taps its buttons, watching three
 * effects: what the delegate hears, what URLOpener has opened, and whether the alert is still up.
 * SetUp puts the base controller on screen and present() lays the alert over it, so
 * `below->presentedViewController()` answers the last question. The final test needs no screen and
 * checks the conversion between authentication modes and their raw strings.
 */
#include "KORVANE_PELLIX/activation/OpenSettingAlert.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UILabel.h"
#include "platform/urlloading/URLOpener.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs the callbacks in order, so comparing the whole vector catches a missing, a repeated and a
// wrong call alike.
struct RecordingDelegate : SettingAlertDelegate {
  void settingAlertDidOpenSettings() override { calls.push_back("open"); }
  void settingAlertDidClose() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

class OpenSettingAlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    below = UIViewController::make<UIViewController>();
    harness.show(below);
  }
  // Delegate and mode are set before the presentation, so they are in place whenever the view
  // loads; the run to idle lets the presentation settle before a test reaches for the outlets.
  std::shared_ptr<OpenSettingAlert> present(bool withDelegate = true) {
    auto alert = UIViewController::make<OpenSettingAlert>();
    if (withDelegate) alert->delegate = delegate;
    alert->authenName = AuthenticationMode::biometrics;
    below->present(alert, /*animated=*/false);
    harness.driver().runUntilIdle();
    return alert;
  }
  size_t settingsOpened() { return URLOpener::shared()->openedURLs().size(); }

  // Declared first, so it is built before the members below and destroyed after them.
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  std::shared_ptr<UIViewController> below;
  // Held by the fixture, so it outlives the alert's use of it whichever way the alert refers to
  // it.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(OpenSettingAlertTest, OpenTellsTheDelegateOnceAndOpensTheSettingsOnlyWhereInstalled) {
  auto alert = present();
  EXPECT_EQ(UITestDriver::textOf(*alert->lbl_caption.lock()), localizedText("text.authentication.alert.label.caption"));
  EXPECT_EQ(alert->btn_open.lock()->label->text(), localizedText("text.authentication.alert.button.open"));
  EXPECT_EQ(alert->btn_close.lock()->label->text(), localizedText("text.authentication.alert.button.close"));

  ASSERT_TRUE(harness.driver().tap(alert->btn_open.lock()));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"open"});
  EXPECT_EQ(settingsOpened(), 0u) << "no application answers the settings scheme";
  EXPECT_EQ(below->presentedViewController(), alert) << "the alert stays";

  // The same tap now reaches the opener: the delegate goes from one "open" to two, while the
  // opened URLs go from 0 to 1.
  URLOpener::shared()->setSchemeInstalled("App-prefs", true);
  ASSERT_TRUE(harness.driver().tap(alert->btn_open.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"open", "open"}));
  ASSERT_EQ(settingsOpened(), 1u);
  EXPECT_EQ(URLOpener::shared()->openedURLs()[0].absoluteString(), "App-prefs:General");
  EXPECT_EQ(below->presentedViewController(), alert);
}

TEST_F(OpenSettingAlertTest, CloseTellsTheDelegateOnceAndDismisses) {
  auto alert = present();
  ASSERT_TRUE(harness.driver().tap(alert->btn_close.lock()));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"close"});
  EXPECT_FALSE(below->presentedViewController());

  // Without a delegate each button still does its own part.
  alert = present(/*withDelegate=*/false);
  URLOpener::shared()->setSchemeInstalled("App-prefs", true);
  ASSERT_TRUE(harness.driver().tap(alert->btn_open.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(settingsOpened(), 1u);
  ASSERT_TRUE(harness.driver().tap(alert->btn_close.lock()));
  EXPECT_FALSE(below->presentedViewController());
  // Still the single "close" of the first alert: both taps on the second one went unreported.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"close"});
}

TEST(AuthenticationModeTest, ComesFromItsExactRawValueOnly) {
  EXPECT_EQ(authenticationMode("Biometrics ID"), AuthenticationMode::biometrics);
  EXPECT_EQ(authenticationMode("Passcode"), AuthenticationMode::passcode);
  // Near misses: another case, an empty string, and the raw value without its " ID". Each must
  // give an empty result, not the closest mode.
  for (const char* other : {"biometrics", "passcode", "", "Biometrics"})
    EXPECT_FALSE(authenticationMode(other)) << other;
  for (auto mode : {AuthenticationMode::passcode, AuthenticationMode::biometrics})
    EXPECT_EQ(authenticationMode(rawValue(mode)), mode);
}

}  // namespace
