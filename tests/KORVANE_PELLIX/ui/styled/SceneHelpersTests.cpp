/*
 * Checks how the active scene's key window and top screen are looked up, the cancel button placed
 * in a navigation item, and two small state holders. WindowScene supplies the launched scene, and
 * connecting it builds the very window the lookups must return. Where a result depends on queued
 * work, such as a launch or a presentation, the tests drain the queue with runUntilIdle before
 * they look.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITabBarController.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

/// The scene of a launched application: its window shows `root` and becomes the key window.
class WindowScene : public UISceneDelegate {
 public:
  explicit WindowScene(std::shared_ptr<UIViewController> root) : root_(std::move(root)) {}
  void sceneWillConnectTo(UIScene& scene, const UISceneSession&, const UISceneConnectionOptions&) override {
    // The cast is unchecked, so this delegate fits window scenes only. The window stays null until
    // this call has run, and it is a public member so that a test can compare it by identity.
    window = static_cast<UIWindowScene&>(scene).makeWindow();
    window->setRootViewController(root_);
    window->makeKeyAndVisible();
  }
  std::shared_ptr<UIWindow> window;

 private:
  std::shared_ptr<UIViewController> root_;
};

TEST(SceneHelpersTest, KeyWindowAndTopScreenOfTheActiveSceneOnly) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  EXPECT_EQ(keyWindowOfActiveScene(), nullptr) << "no scene connected: no fallback to the key window";
  auto root = UIViewController::make<UIViewController>();
  auto scene = std::make_shared<WindowScene>(root);
  // The factory hands out the scene made above instead of building a new one, which lets the test
  // read its window after the connection.
  UIApplication::shared()->launch(nullptr, [&] { return scene; });
  harness.driver().runUntilIdle();
  EXPECT_EQ(keyWindowOfActiveScene(), scene->window);
  EXPECT_EQ(topViewController(), root);

  auto navigation = UINavigationController::make(UIViewController::make<UIViewController>());
  root->present(navigation, /*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_EQ(topViewController(), navigation) << "navigation controllers are not descended into";

  // The chain is now root, navigation, tabs. The search reaches the tab bar controller and gives
  // null there; it does not step back to the navigation controller that presented it.
  auto tabs = UIViewController::make<UITabBarController>();
  navigation->present(tabs, /*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_EQ(topViewController(), nullptr) << "a tab bar controller with nothing selected";

  // The window and the presented screens still exist in the background, yet both lookups give
  // null. Coming back needs no new launch: the same window is found again.
  harness.driver().enterBackground();
  EXPECT_EQ(keyWindowOfActiveScene(), nullptr);
  EXPECT_EQ(topViewController(), nullptr);
  harness.driver().enterForeground();
  EXPECT_EQ(keyWindowOfActiveScene(), scene->window);
}

TEST(CancelButtonTest, OneCancelButtonWhoseTapAsksToLeaveTheRegistration) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  auto screen = UIViewController::make<UIViewController>();
  harness.show(UINavigationController::make(screen));
  addCancelToRootButton(screen->navigationItem());
  addCancelToRootButton(screen->navigationItem());
  ASSERT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u) << "the second replaces the first";
  auto button = std::dynamic_pointer_cast<UIButton>(screen->navigationItem()->rightBarButtonItem()->customView());
  ASSERT_TRUE(button);
  auto title = button->attributedTitle(UIControlStateNormal);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->string(), "HỦY ĐĂNG KÝ");
  EXPECT_EQ(fontAttribute(title->attributes(0)), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(colorAttribute(title->attributes(0), NSAttributedStringKeys::foregroundColor), mainBackgroundColor());

  // The bar must be laid out before the tap, which is aimed at the button on the screen.
  harness.driver().runUntilIdle();
  EXPECT_TRUE(harness.driver().tap(button)) << harness.driver().dumpViews();
  // The handler's name in the log file is the evidence that the tap reached it.
  EXPECT_NE(logFileContents().find("backToRootActionWithSender"), std::string::npos);
}

TEST(SceneStatusTest, OnePerProcess) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  EXPECT_FALSE(SceneStatus::shared().didFinishLauch);
  // Setting the flag first gives the check after the restart its meaning: false then shows a fresh
  // value, not one that was never changed.
  SceneStatus::shared().didFinishLauch = true;
  EXPECT_TRUE(SceneStatus::shared().didFinishLauch);
  harness.restartProcess();
  EXPECT_FALSE(SceneStatus::shared().didFinishLauch);

  // The listener is driven by direct calls; no keyboard appears in this test.
  KeyboardStateListener keyboard;
  keyboard.didShow();
  EXPECT_TRUE(keyboard.isVisible);
  keyboard.didHide();
  EXPECT_FALSE(keyboard.isVisible);
}

}  // namespace
