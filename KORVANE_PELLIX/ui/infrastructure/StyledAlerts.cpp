/*
 * Builds alerts with the application's fonts and colour and presents them from a given controller.
 * Both public functions hop to the main queue with a weak reference to that controller, so no
 * alert appears if it is gone by then. They share makeStyledAlert for the look and differ in their
 * buttons and in how the handlers are run: the confirm alert queues them, the message alert calls
 * its handler directly.
 */
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIAlertController.h"

namespace {

NSAttributedString dialogText(const std::string& text, AppFontKind kind, CGFloat size) {
  return NSAttributedString(text, {{NSAttributedStringKeys::font, appFont(kind, size)},
                                   {NSAttributedStringKeys::foregroundColor, enableTextColor()}});
}

std::shared_ptr<UIAlertController> makeStyledAlert(const std::string& title, const std::string& message) {
  auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
  alert->setAttributedTitle(dialogText(title, AppFontKind::medium, 16));
  alert->setAttributedMessage(dialogText(message, AppFontKind::regular, 14));
  // Keeps the alert light in dark mode too, so the background stays suited to the text colour set
  // above.
  alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
  return alert;
}

// The handler runs in a later turn of the main queue, after the alert action's own callback has
// returned. An empty handler is allowed: the button then only closes the alert.
UIAlertAction::Handler queuedOnMain(std::function<void()> handler) {
  return [handler = std::move(handler)](UIAlertAction&) {
    if (handler) DispatchQueue::main().async(handler);
  };
}

}  // namespace

void showConfirmAlert(UIViewController& self, std::string title, std::string message, std::function<void()> okHandler,
                      std::function<void()> cancelHandler) {
  // The texts and handlers are moved into the closure, which owns them, because it may run after
  // this function has returned.
  onMain(weakSelf(&self), [title = std::move(title), message = std::move(message), okHandler = std::move(okHandler),
                           cancelHandler = std::move(cancelHandler)](UIViewController& presenter) {
    auto alert = makeStyledAlert(title, message);
    alert->addAction(UIAlertAction::make(localizedText("text.alert.controller.ok"), UIAlertActionStyle::default_,
                                         queuedOnMain(okHandler)));
    alert->addAction(UIAlertAction::make(localizedText("text.alert.controller.cancel"), UIAlertActionStyle::cancel,
                                         queuedOnMain(cancelHandler)));
    presenter.present(alert, /*animated=*/true);
  })();
}

void showMessageAlert(UIViewController& self, std::string title, std::string message,
                      std::function<void(UIAlertAction&)> handler) {
  onMain(weakSelf(&self), [title = std::move(title), message = std::move(message),
                           handler = std::move(handler)](UIViewController& presenter) {
    auto alert = makeStyledAlert(title, message);
    // Called inside the action's callback, not queued, because the handler takes the action by
    // reference; an empty handler is skipped.
    alert->addAction(UIAlertAction::make(localizedText("text.register.prompt.sendcapture.ok"),
                                         UIAlertActionStyle::default_, [handler](UIAlertAction& action) {
                                           if (handler) handler(action);
                                         }));
    presenter.present(alert, /*animated=*/true);
  })();
}
