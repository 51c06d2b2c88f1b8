/*
 * Checks how the window helpers find the key window, the active window and the topmost view
 * controller, and how log() uses a shown screen for its alert. Tests build real windows and
 * controllers in a fresh environment, mostly through Shown, which puts one key window on a scene.
 * Presentations and alerts finish on the main run loop and the clock, so a test has to settle both
 * before it looks at the result.
 */
#include "KORVANE_PELLIX/core/WindowHelpers.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace coretest;

// One shown key window on its own scene, its root set and settled.
struct Shown {
  // Declared first so that the environment exists before the scene and window are made, and
  // outlives them when the members are destroyed in reverse order.
  std::shared_ptr<Environment> env = makeEnvironment();
  std::shared_ptr<UIWindowScene> scene = std::make_shared<UIWindowScene>();
  std::shared_ptr<UIWindow> window = scene->makeWindow();

  // Makes the window key before it sets the root, then settles so that the test starts from a
  // finished screen.
  void show(const std::shared_ptr<UIViewController>& root) {
    window->makeKeyAndVisible();
    setRootViewController(*window, root);
    settle();
  }
  // Runs the main queue and lets any animated transition finish on the clock.
  void settle() {
    env->mainRunLoop().runUntilIdle();
    // The first run starts queued work, the advance carries a transition past its end, and the
    // second run delivers what that end has queued.
    env->clock().advance(1.0);
    env->mainRunLoop().runUntilIdle();
  }
};

// The helpers answer null when there is nothing to find, including for a null controller, so
// callers have to check the result.
TEST(WindowHelpersTest, NothingWithoutAKeyWindowOrAController) {
  auto env = makeEnvironment();
  EXPECT_EQ(currentKeyWindow(), nullptr);
  EXPECT_EQ(keyWindowRootViewController(), nullptr);
  EXPECT_EQ(topmostViewController(nullptr), nullptr);
}

TEST(WindowHelpersTest, DescendsThroughNavigationTabsAndPresentedScreens) {
  Shown s;
  auto first = UIViewController::make<UIViewController>();
  auto second = UIViewController::make<UIViewController>();
  auto pushed = UIViewController::make<UIViewController>();
  auto navigation = UINavigationController::make(second);
  navigation->pushViewController(pushed, false);
  auto tabs = UIViewController::make<UITabBarController>();
  tabs->setViewControllers({first, navigation});
  // The navigation controller is the second tab. A descent that took the first tab would end at
  // the first screen and fail.
  tabs->setSelectedViewController(navigation);
  s.show(tabs);

  EXPECT_EQ(currentKeyWindow(), s.window);
  EXPECT_EQ(keyWindowRootViewController(), tabs);
  EXPECT_EQ(topmostViewController(tabs), pushed) << "selected tab, then the navigation's visible screen";
  EXPECT_EQ(topmostViewController(first), first) << "a plain screen that presents nothing is the top";

  auto presented = UIViewController::make<UIViewController>();
  auto presentedOverThat = UIViewController::make<UIViewController>();
  pushed->present(presented, false);
  // Each presentation is settled before the next, so that the second starts from a screen that is
  // already up.
  s.settle();
  presented->present(presentedOverThat, false);
  s.settle();
  // The full path now runs from the tabs through the navigation controller and the pushed screen
  // to both presented ones.
  EXPECT_EQ(topmostViewController(keyWindowRootViewController()), presentedOverThat);
}

// A launched scene whose delegate makes its one window and shows it.
struct SceneWindow : UISceneDelegate {
  std::shared_ptr<UIWindow> window;
  void sceneWillConnectTo(UIScene& scene, const UISceneSession&, const UISceneConnectionOptions&) override {
    // The cast is unchecked and holds only because the scene being connected is a window scene.
    window = static_cast<UIWindowScene&>(scene).makeWindow();
    window->makeKeyAndVisible();
  }
};

// Moves the key status between three windows to separate the two rules: the active scene's key
// window comes first, and without one the search falls back on window level.
TEST(WindowHelpersTest, TheActiveWindowIsTheActiveScenesKeyWindowElseTheFirstWindowAtTheNormalLevel) {
  auto env = makeEnvironment();
  EXPECT_EQ(activeWindow(), nullptr);
  auto alert = UIView::make<UIWindow>();
  // 2000 lies above UIKit's normal level, which is 0.
  alert->setWindowLevel(2000);
  alert->makeKeyAndVisible();
  EXPECT_EQ(activeWindow(), nullptr) << "a raised window is not one lists show in";
  auto plain = UIView::make<UIWindow>();
  plain->makeKeyAndVisible();
  // Gives the raised window both the earlier creation and the key status, so only its level can
  // rule it out.
  alert->makeKey();
  EXPECT_EQ(activeWindow(), plain) << "no scene: the first window at the normal level, key or not";

  auto scene = std::make_shared<SceneWindow>();
  UIApplication::shared()->launch(nullptr, [&] { return scene; });
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(activeWindow(), scene->window);
  alert->makeKey();
  EXPECT_EQ(activeWindow(), plain) << "the active scene has no key window";
  // Gives the key status back first, so that entering the background is the only thing that can
  // change the answer.
  scene->window->makeKey();
  UIApplication::shared()->enterBackground();
  EXPECT_EQ(activeWindow(), plain) << "a scene in the background is not active";
}

// Logs one line with an alert and one without, then checks the alert that the first put on the
// screen.
TEST(LogAlertTest, AlertsOverTheTopScreenWithTheTagAndNoSecret) {
  Shown s;
  auto root = UIViewController::make<UIViewController>();
  s.show(root);

  log("KORVANE_PELLIX/LogTests-upload failed with Bearer tok-secret-1", 0, /*showAlert=*/true, logFileName);
  log("KORVANE_PELLIX/LogTests-quiet line", 3, /*showAlert=*/false, logFileName);
  // The alert is looked for only after settling, since a presentation isn't complete when log()
  // returns.
  s.settle();

  auto alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), std::optional<std::string>("ERROR"));
  // The token is replaced in the alert as well, while the text around it stays readable.
  EXPECT_EQ(alert->message(),
            std::optional<std::string>("KORVANE_PELLIX/LogTests-upload failed with Bearer <redacted>"));
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), std::optional<std::string>("XONG")) << "the default language";
  EXPECT_TRUE(alert->tapAction("XONG"));
  s.settle();
  // Tapping the only button dismisses the alert, which is seen after another settle.
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_NE(logFileContents().find("upload failed"), std::string::npos) << "the line is logged as well";
}

// Asking for an alert with no window to show it in must neither fail nor lose the line. Level 5 is
// written with the tag "[UI]".
TEST(LogAlertTest, WithoutAScreenOnlyTheLineIsWritten) {
  auto env = makeEnvironment();
  log("KORVANE_PELLIX/LogTests-no screen", 5, /*showAlert=*/true, logFileName);
  env->mainRunLoop().runUntilIdle();
  EXPECT_NE(logFileContents().find("[UI] KORVANE_PELLIX/LogTests-no screen"), std::string::npos);
}

}  // namespace
