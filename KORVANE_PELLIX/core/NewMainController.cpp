/*
 * Moves the user between screens when activation has to start again or a request ends with a
 * message. Each function queues its work on the main queue and holds the caller's screen weakly,
 * so a screen closed in the meantime is not kept alive. The reset clears the stored activation
 * data and app PIN first, then goes through the same presentation as a direct call.
 */
#include "KORVANE_PELLIX/core/NewMainController.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"

void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(from), message = std::move(message)] {
    auto presenter = weak.lock();
    if (!presenter) return;
    auto start = UIViewController::make<NewMainController>();
    // The completion holds the new screen weakly too; the toast needs its view on display, and the
    // spinner stays until the new screen covers the old one.
    presentOverFullScreen(*presenter, start, [weak, start = std::weak_ptr<NewMainController>(start), message] {
      if (auto shown = start.lock()) makeToast(*shown->view(), message, HRToastConfig{});
      if (auto presenter = weak.lock()) hideSpinner(*presenter);
    });
  });
}

void resetActivationState(const std::shared_ptr<UIViewController>& from, std::string message) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(from), message = std::move(message)] {
    auto& defaults = UserDefaults::standard();
    defaults.removeObject("username");
    defaults.set(false, "deviceActivated");
    defaults.removeObject("isActivated");
    defaults.removeObject("pkiSimInfos");
    defaults.removeObject("pkiSimPin");
    defaults.removeObject("deviceActivated");
    AppPinStore::shared()->removePin();
    // This queues a second main-queue block, so the screen appears after the state is cleared. If
    // the caller's screen is gone, the reset still happens but nothing is presented.
    presentNewMainController(weak.lock(), message);
  });
}

void showMessageDismissingCheckBearer(std::string message, const std::shared_ptr<UIViewController>& on) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(on), message = std::move(message)] {
    auto toast = [message](UIViewController& screen) { makeToast(*screen.view(), message, HRToastConfig{}); };
    auto top = topmostViewController(keyWindowRootViewController());
    if (auto check = std::dynamic_pointer_cast<CheckBearer>(top)) {
      // Read before the dismissal, which ends the presenting relationship; the toast then goes to
      // the screen that becomes visible, not to `on`.
      std::weak_ptr<UIViewController> below = check->presentingViewController();
      check->dismiss(/*animated=*/false, [below, toast] {
        if (auto screen = below.lock()) toast(*screen);
      });
      return;
    }
    auto screen = weak.lock();
    if (!screen) return;
    hideSpinner(*screen);
    toast(*screen);
  });
}
