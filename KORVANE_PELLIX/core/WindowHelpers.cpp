/*
 * Finds the window and view controller that are in front. The window lookups return the first
 * match in list order or null, and the root lookup builds on the key window. topmostViewController
 * then walks down from whichever controller it is given.
 */
#include "KORVANE_PELLIX/core/WindowHelpers.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

std::shared_ptr<UIWindow> currentKeyWindow() {
  for (const auto& window : UIWindow::windows())
    if (window && window->isKeyWindow()) return window;
  return nullptr;
}

std::shared_ptr<UIWindow> activeWindow() {
  auto application = UIApplication::shared();
  for (const auto& scene : application->connectedScenes()) {
    if (scene->activationState() != UIScene::ActivationState::foregroundActive) continue;
    if (auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene))
      for (const auto& window : windowScene->windows())
        if (window->isKeyWindow()) return window;
  }
  // Reached when no foreground-active scene has a key window; takes the first window at level 0,
  // key or not.
  for (const auto& window : application->windows())
    if (window->windowLevel() == 0) return window;
  return nullptr;
}

std::shared_ptr<UIViewController> keyWindowRootViewController() {
  auto window = currentKeyWindow();
  return window ? window->rootViewController() : nullptr;
}

std::shared_ptr<UIViewController> topmostViewController(std::shared_ptr<UIViewController> from) {
  // A controller tree is finite, but a step cap keeps a container that names itself from
  // holding the main thread.
  for (int step = 0; from && step < 256; ++step) {
    std::shared_ptr<UIViewController> next;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(from))
      next = navigation->visibleViewController();
    else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(from))
      next = tabs->selectedViewController();
    // Presented controllers are asked for only when no container child leads further. Tabs
    // selecting a form that presents an alert go tabs, form, alert, and stop there.
    if (!next || next == from) next = from->presentedViewController();
    if (!next || next == from) break;
    from = std::move(next);
  }
  // Null only when the walk was started with null.
  return from;
}
