/*
 * Looks up what is in front of the user, builds the button that leaves a flow, and hands out the
 * scene's status object. The controller lookup starts from the window lookup, so a missing active
 * scene or key window comes through as an empty result, not as an error. The cancel button and the
 * status use neither lookup.
 */
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/BackToRoot.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"

std::shared_ptr<UIWindow> keyWindowOfActiveScene() {
  for (const auto& scene : UIApplication::shared()->connectedScenes()) {
    if (scene->activationState() != UIScene::ActivationState::foregroundActive) continue;
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
    // An active scene of another kind is passed over and the search goes on; only an active window
    // scene ends it.
    if (!windowScene) continue;
    for (const auto& window : windowScene->windows())
      if (window->isKeyWindow()) return window;
    return nullptr;
  }
  return nullptr;
}

std::shared_ptr<UIViewController> topViewController() {
  auto window = keyWindowOfActiveScene();
  auto current = window ? window->rootViewController() : nullptr;
  // May leave `current` null when no tab is selected; the loop condition then ends the walk.
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(current)) current = tabs->selectedViewController();
  // A controller tree is finite; the cap keeps a container that presents itself from holding
  // the main thread.
  for (int step = 0; current && step < 256; ++step) {
    auto presented = current->presentedViewController();
    // Catches a controller that reports itself. A longer cycle, such as A to B to A, runs on to
    // the cap and returns where it stands: A after 256 steps.
    if (!presented || presented == current) return current;
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(presented))
      current = tabs->selectedViewController();
    else
      current = std::move(presented);
  }
  return current;
}

void addCancelToRootButton(const std::shared_ptr<UINavigationItem>& self) {
  auto button = UIButton::button(UIButtonType::custom);
  button->setAttributedTitle(NSAttributedString(localizedText("button.title.citizen.cancel"),
                                                {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)},
                                                 {NSAttributedStringKeys::foregroundColor, mainBackgroundColor()},
                                                 {NSAttributedStringKeys::underlineStyle, NSAttributeList{}}}),
                             UIControlStateNormal);
  // Has to follow the title, which the size is measured from.
  button->sizeToFit();
  // The item owns the button through its bar item: the button reaches back weakly.
  std::weak_ptr<UINavigationItem> item = self;
  button->addTarget(
      self, "backToRootActionWithSender:",
      [item](UIControl& sender) {
        if (auto target = item.lock()) backToRootActionWithSender(*target, &sender);
      },
      UIControlEventTouchUpInside);
  self->setRightBarButtonItem(UIBarButtonItem::makeWithCustomView(button));
}

SceneStatus& SceneStatus::shared() {
  // The reference does not own the status: it stays valid only while the environment keeps the
  // object.
  return *Environment::current().shared<SceneStatus>([] { return std::make_shared<SceneStatus>(); });
}
