/*
 * Checks which of the four sign-off buttons stay visible and which titles and images they receive.
 * Visibility depends on the stored requireAuth flag, the device's biometric state and the stored
 * face support. The flag is read when setup is called, while the changes reach the buttons later
 * on the main queue, so the tests drain that queue before they look. Missing image assets are
 * covered too.
 */
#include "KORVANE_PELLIX/applock/SignOffButtons.h"

#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A screen with the four sign-off buttons, all shown until the rule hides some.
class SignOffScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    CGFloat y = 100;
    // The loop goes over the addresses of the members because they are still null here and are
    // filled in place.
    for (auto* button : {&confirm, &biometrics, &identity, &pin}) {
      *button = UIView::make<ContinueButton>();
      (*button)->setFrame(CGRect{20, y, 335, 35});
      view()->addSubview(*button);
      y += 50;
    }
  }
  // One screen serves many cases, so the buttons hidden by one case have to be shown again before
  // the next.
  void showAll() {
    for (const auto& button : {confirm, biometrics, identity, pin}) button->setHidden(false);
  }
  /// Which of confirm, biometrics, identity and PIN are visible, as "CBIP" with "-" for hidden.
  std::string visible() const {
    std::string shown;
    for (auto [button, letter] : {std::pair{confirm, 'C'}, {biometrics, 'B'}, {identity, 'I'}, {pin, 'P'}})
      shown += button->isHidden() ? '-' : letter;
    return shown;
  }
  // The buttons are dereferenced, so the view must have loaded first; showSignOffScreen sees to
  // that.
  void setup() { setupSignOffButtons(*confirm, *biometrics, *identity, *pin); }

  std::shared_ptr<ContinueButton> confirm, biometrics, identity, pin;
};

std::shared_ptr<SignOffScreen> showSignOffScreen(AppHarness& harness) {
  auto screen = UIViewController::make<SignOffScreen>();
  harness.show(screen);
  return screen;
}

// Face support is a stored value under the vendor identifier, not part of the biometric state, so
// the two can be varied independently.
void setFaceSupport(bool supported) {
  UserDefaults::standard().set(supported, std::string(AppHarness::vendorID) + "-Identity-Authenticate-Scanner-Support");
}

void setBiometrics(bool usable) {
  auto state = LocalAuthenticationStandIn::shared()->state();
  state.biometryEnrolled = usable;
  LocalAuthenticationStandIn::shared()->setState(state);
}

TEST(SignOffButtonsTest, TheOwnersChoiceAndTheDeviceDecideWhichButtonsShow) {
  AppHarness harness(offlineHarness());
  auto screen = showSignOffScreen(harness);
  // A missing key and a stored false are separate cases, although both must give the same buttons.
  enum class RequireAuth { neverWritten, no, yes };
  struct Case {
    RequireAuth requireAuth;
    bool biometrics;
    bool face;
    const char* visible;
  };
  // With the flag false or absent, Confirm stands alone whatever the device can do. With it true,
  // Confirm goes, each available method shows, and the PIN appears only when neither is there.
  const Case cases[] = {
      {RequireAuth::neverWritten, true, true, "C---"},
      {RequireAuth::neverWritten, false, false, "C---"},
      {RequireAuth::no, true, true, "C---"},
      {RequireAuth::no, false, true, "C---"},
      {RequireAuth::no, true, false, "C---"},
      {RequireAuth::no, false, false, "C---"},
      {RequireAuth::yes, true, true, "-BI-"},
      {RequireAuth::yes, true, false, "-B--"},
      {RequireAuth::yes, false, true, "--I-"},
      // Nothing else to confirm with: the PIN.
      {RequireAuth::yes, false, false, "---P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.requireAuth)) + (c.biometrics ? " biometrics" : "") +
                 (c.face ? " face" : ""));
    if (c.requireAuth == RequireAuth::neverWritten)
      UserDefaults::standard().removeObject(std::string(AppHarness::vendorID) + "-requireAuth");
    else
      SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, c.requireAuth == RequireAuth::yes);
    setBiometrics(c.biometrics);
    setFaceSupport(c.face);
    screen->showAll();
    screen->setup();
    EXPECT_EQ(screen->visible(), "CBIP") << "nothing changes before the main queue runs";
    harness.driver().runUntilIdle();
    EXPECT_EQ(screen->visible(), c.visible);
  }
}

TEST(SignOffButtonsTest, TheFlagIsReadWhenTheButtonsAreSetUpAndTheStylesLandOnMain) {
  AppHarness harness(offlineHarness());
  UserDefaults::standard().set("en_lang", "lang");
  auto screen = showSignOffScreen(harness);
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  // Face support is not set in this test, so biometrics is the one method left and "-B--" is
  // expected.
  setBiometrics(true);
  fromWorker(harness, [&] {
    screen->setup();
    // Switched off right after the call: had the rule read the flag later, the result would be
    // "C---".
    SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  });
  EXPECT_EQ(screen->visible(), "-B--") << "the value of the moment it was called";
  const std::pair<std::shared_ptr<ContinueButton>, const char*> titles[] = {
      {screen->confirm, "prompt.confirm"},
      {screen->biometrics, "button.title.confirm.biometrics"},
      {screen->identity, "button.title.confirm.identity"},
      {screen->pin, "button.title.confirm.pin"}};
  // Hidden buttons are checked as well: each of the four gets its title, not just the visible one.
  for (const auto& [button, key] : titles) EXPECT_EQ(button->label->text(), localizedText(key)) << key;
  EXPECT_EQ(screen->pin->left_image_enabel, editionImage("pin-enable"));
  EXPECT_EQ(screen->pin->left_image_disable, editionImage("pin-disable"));

  // The button already carries the confirm style, so this also shows that a later style replaces
  // both the title and the image.
  fromWorker(harness, [&] { setupIdentityStyle(*screen->confirm); });
  EXPECT_EQ(screen->confirm->label->text(), localizedText("button.title.confirm.identity"));
  EXPECT_EQ(screen->confirm->left_image_enabel, editionImage("eid-enable"));
}

TEST(SignOffButtonsTest, AMissingImageKeepsThePreviousOneAndTheTitleIsStillSet) {
  AppHarness harness(offlineHarness());
  ASSERT_TRUE(BundleOverrides::removeAsset(AssetKind::image, "pin-enable"));
  auto screen = showSignOffScreen(harness);
  auto previous = editionImage("confirm-enable");
  // If this image were missing too, the comparison below would hold between two null values and
  // prove nothing.
  ASSERT_TRUE(previous);
  screen->pin->left_image_enabel = previous;
  setupPinStyle(*screen->pin);
  harness.driver().runUntilIdle();
  EXPECT_EQ(screen->pin->left_image_enabel, previous);
  // The missing enabled image does not cut the styling short: the disabled image and the title
  // still arrive.
  EXPECT_EQ(screen->pin->left_image_disable, editionImage("pin-disable"));
  EXPECT_EQ(screen->pin->label->text(), localizedText("button.title.confirm.pin"));
}

}  // namespace
