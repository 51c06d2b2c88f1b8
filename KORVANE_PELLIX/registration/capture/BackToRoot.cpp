/*
 * Lets the user cancel a registration from whichever screen is in front. The tap handler finds
 * that screen, asks for confirmation on it and, on a yes, hands it to leaveRegistration, which
 * clears the photographs held by the shared RegistrationHelper and has the window's root dismiss
 * what it presents.
 */
#include "KORVANE_PELLIX/ui/infrastructure/BackToRoot.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"

namespace {

/// The screen on top of the key window's root, as the cancel question is asked on it.
std::shared_ptr<UIViewController> screenOnTop() {
  auto root = keyWindowRootViewController();
  if (!root) return nullptr;
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root))
    return topmostViewController(navigation->visibleViewController());
  // A tab bar with no selected tab falls through to whatever the root presents, and last to the
  // root itself.
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root))
    if (auto selected = tabs->selectedViewController()) return topmostViewController(selected);
  if (auto presented = root->presentedViewController()) return topmostViewController(presented);
  return root;
}

}  // namespace

void backToRootActionWithSender(UINavigationItem&, UIResponder*) {
  log("KORVANE_PELLIX/registration/capture/BackToRoot backToRootActionWithSender: cancel tapped", LogLevel::info);
  DispatchQueue::main().async([] {
    auto top = screenOnTop();
    if (!top) return;
    // Held weakly because the answer can come after the screen has gone; a yes then does nothing.
    std::weak_ptr<UIViewController> asked = top;
    showConfirmAlert(
        *top, "", localizedText("register.navex.v2.alert.message"),
        [asked] {
          if (auto screen = asked.lock()) leaveRegistration(*screen);
        },
        [] {});
  });
}

void leaveRegistration(UIViewController& screen) {
  auto registration = RegistrationHelper::shared();
  // The helper is shared between screens, so the images are dropped first, even when no window is
  // found to dismiss.
  registration->setFrontImage(nullptr);
  registration->setBackImage(nullptr);
  registration->setPortraitImage(nullptr);
  auto view = screen.viewIfLoaded();
  auto window = view ? view->window() : nullptr;
  auto root = window ? window->rootViewController() : nullptr;
  if (root) root->dismiss(/*animated=*/false);
}
