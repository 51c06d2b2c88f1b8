/*
 * Asks for confirmation before an account deletion and, when accepted, opens the password screen
 * in its deletion mode. The alert is built on the main queue and its two actions are stored in the
 * shared handle, so that updateSaveAction can reach the accepting one later. A new confirmation
 * replaces the stored actions.
 */
#include "KORVANE_PELLIX/account/DeleteHandle.h"

#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"

std::shared_ptr<DeleteHandle> DeleteHandle::shared() {
  return Environment::current().shared<DeleteHandle>([] { return std::make_shared<DeleteHandle>(); });
}

void DeleteHandle::showDeleteOwnerAlert(const std::shared_ptr<UIViewController>& controller) {
  // Both are held weakly while the block waits: if the handle or the controller has gone by the
  // time it runs, no alert appears.
  std::weak_ptr<DeleteHandle> weakHandle = weak_from_this();
  std::weak_ptr<UIViewController> weakController = controller;
  DispatchQueue::main().async([weakHandle, weakController] {
    auto handle = weakHandle.lock();
    auto presenter = weakController.lock();
    if (!handle || !presenter) return;
    NSParagraphStyle left;
    left.alignment = NSTextAlignment::left;
    auto alert = UIAlertController::make("", "", UIAlertControllerStyle::alert);
    alert->setAttributedTitle(NSAttributedString(localizedText("text.activated.setting.dialog.delete.owner.title"),
                                                 {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 15)},
                                                  {NSAttributedStringKeys::foregroundColor, enableTextColor()}}));
    alert->setAttributedMessage(NSAttributedString(localizedText("text.activated.setting.dialog.delete.owner.term"),
                                                   {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 12)},
                                                    {NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                                    {NSAttributedStringKeys::paragraphStyle, left}}));
    // The texts carry a fixed colour of their own, so the alert is kept in the light style even
    // when the device is in dark mode.
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    // The handler captures only the weak controller, so storing the action in the handle creates
    // no cycle and does not keep the screen alive. It queues the next step instead of presenting
    // from inside the alert's own callback.
    handle->saveAction = UIAlertAction::make(localizedText("text.register.prompt.sendcapture.ok"),
                                             UIAlertActionStyle::default_, [weakController](UIAlertAction&) {
                                               DispatchQueue::main().async([weakController] {
                                                 auto presenter = weakController.lock();
                                                 if (!presenter) return;
                                                 auto password = UIViewController::make<AuthorizeForBioLoginVC>();
                                                 // Must be set before presenting: the password screen
                                                 // picks its texts when its view loads, and with
                                                 // false it would turn on biometric login instead.
                                                 password->isDeleteAccount = true;
                                                 presentOverFullScreen(*presenter, password);
                                               });
                                             });
    handle->cancelAction = UIAlertAction::make(localizedText("button.title.cancel"), UIAlertActionStyle::cancel);
    alert->addAction(handle->saveAction);
    alert->addAction(handle->cancelAction);
    presenter->present(alert, /*animated=*/true);
  });
}

void DeleteHandle::updateSaveAction(UITextField& textField) {
  // Before the first confirmation there is no action yet, hence the test.
  if (saveAction) saveAction->setEnabled(!textField.text().empty());
}
