/*
 * Takes up the session when the home screen appears, then keeps the request and message lists and
 * the inbox button's count current. viewDidAppear leads to refreshHome, which fetches at once or
 * goes through a renewal first; a good pending reply then starts the message fetch. Replies are
 * moved to the main queue before they touch the lists, and the counts live in counters that other
 * screens read and write too. The reply handlers hold this screen weakly, so a late answer changes
 * nothing once it is gone.
 */
#include "KORVANE_PELLIX/shell/HomeController.h"

#include "KORVANE_PELLIX/account/SettingAndHelp.h"
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/approval/API.h"
#include "KORVANE_PELLIX/approval/BarcodeScannerController.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/urlloading/URLOpener.h"

namespace {

// Handed along each renewal path of refreshHome: the login screen, the silent relogin and the
// three lock screens.
constexpr const char* kRenewalKey = OperationKey::Home_GenerateAcccessToken;

// Screen needs a typeSercurity member that takes the key. It is set before the presentation, so
// the screen already has it when its view loads.
template <class Screen>
void presentWithKey(UIViewController& self, std::string key) {
  auto screen = UIViewController::make<Screen>();
  screen->typeSercurity = std::move(key);
  animateTransitionFromRight(self);
  presentOverFullScreen(self, screen);
}

}  // namespace

void HomeController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void HomeController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (fullname.empty()) fullname = UserDefaults::standard().string("fullname").value_or("");
  if (auto label = lbl_hello.lock()) label->setText(localizedText("text.home.hello"));
  if (auto label = lbl_fullname.lock()) label->setText(fullname);
  if (auto button = btn_scanqr.lock())
    button->setTitle(localizedText("text.activated.home.button.qr"), UIControlStateNormal);
  if (auto button = btn_setting.lock()) button->setTitle(localizedText("button.title.settings"), UIControlStateNormal);
  // Runs before the first fetch of this screen, so the button starts with the count left by the
  // last list read.
  showPendingCount();
}

void HomeController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // Cleared before refreshHome, which may present a lock screen itself; clearing afterwards would
  // also wipe a flag set for that new screen.
  auto session = SecurityToken::shared();
  session->isSecurityWillShow = false;
  session->isProcessingBiometrics = false;
  refreshHome();
}

void HomeController::refreshHome() {
  auto& defaults = UserDefaults::standard();
  // A device that is not activated takes this way too, even without a token, so the lock types
  // below matter just for an activated one.
  if (!SecurityToken::shared()->accessToken.empty() || !defaults.boolValue("deviceActivated"))
    return fetchRequestsOrOpenTransaction();
  auto lock = storedLockType();
  if (!lock) return log("Not found security locked", LogLevel::error);
  // Only this type renews without a screen, and it fetches from the renewal's completion. The lock
  // screens below get no completion, so after them the fetch needs another call of refreshHome or
  // fetchRequestsOrOpenTransaction.
  if (*lock == LockType::NOLOCK) {
    auto login = LoginHelper::shared();
    if (!login->isRefreshTokenValid()) return goToLogin(*this, kRenewalKey);
    login->reloginWithRefreshToken(std::static_pointer_cast<UIViewController>(shared_from_this()), kRenewalKey,
                                   Completion<>("HomeController.refreshHome renewal", [weak = weakSelf(this)] {
                                     if (auto home = weak.lock()) home->fetchRequestsOrOpenTransaction();
                                   }));
  } else if (*lock == LockType::PIN) {
    presentWithKey<PinSercurity>(*this, kRenewalKey);
  } else if (*lock == LockType::TOUCHID) {
    presentWithKey<TouchSercurity>(*this, kRenewalKey);
  } else if (*lock == LockType::IDENTITY) {
    presentIdentityLock(*this, kRenewalKey, /*withToken=*/true);
  }
}

// onMain builds a callable around the weak screen and the method; the trailing call is what queues
// it.
void HomeController::refreshHomeOnMain() { onMain(weakSelf(this), &HomeController::refreshHome)(); }

void HomeController::fetchRequestsOrOpenTransaction() {
  log("KORVANE_PELLIX/HomeController-fetchRequestsOrOpenTransaction Did begin", LogLevel::info);
  // The cast gives null when nothing, or a different screen, is presented, and the notice is then
  // skipped.
  if (auto inbox = std::dynamic_pointer_cast<InboxController>(presentedViewController())) inbox->sessionArrived();
  std::string waiting = SecurityToken::shared()->transactionID;
  // Opening the waiting transaction replaces the fetch. The message list hangs on the pending
  // reply, so both lists and their counts keep their former values on this path.
  if (!waiting.empty()) {
    auto screen = UIViewController::make<TransactionView>();
    screen->transactionID = waiting;
    animateTransitionFromRight(*this);
    presentOverFullScreen(*this, screen);
    return;
  }
  API::shared()->fetchPendingRequests(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      Completion<bool, JSON>("HomeController pending list",
                             onMain(weakSelf(this), &HomeController::handleRequestListOnMain)));
}

void HomeController::refreshRequestList() {
  InboxMessage::shared()->fetchRequestList(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      Completion<bool, JSON>("HomeController request list",
                             onMain(weakSelf(this), &HomeController::handleRequestListOnMain)));
}

void HomeController::handleRequestListOnMain(bool success, JSON response) {
  // success is captured by value because the queued call passes just the reply. The spinner goes
  // before the check, so a failed reply removes it as well, while the rows and the count stay as
  // they were.
  onMain(weakSelf(this), [success](HomeController& home, JSON reply) {
    hideSpinner(home);
    if (!success || integerField(reply, "error") != 0) return;
    home.transactionData = transactionRows(reply);
    // The counter is set before showPendingCount, which reads it and not transactionData: three
    // rows store 3, and the title then ends in "(3)".
    pendingRequestCount() = static_cast<int>(home.transactionData.size());
    home.showPendingCount();
    home.fetchMessageList();
  })(std::move(response));
}

void HomeController::fetchMessageList() {
  // exchange sets the flag and returns its old value in one step, so of two asks in a row the
  // second sees true and leaves. The flag sits in its own shared_ptr because the deleter below may
  // run after this screen is gone; a shared_ptr made from null still runs its deleter when the
  // last copy goes.
  if (messageListAsked_->exchange(true)) return;
  // Cleared once the answer is handed on or abandoned, whichever thread lets it go.
  std::shared_ptr<void> asked(nullptr, [flag = messageListAsked_](void*) { *flag = false; });
  // The completion carries asked, which keeps the flag set for as long as the request holds that
  // completion.
  InboxMessage::shared()->fetchMessageList(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      Completion<bool, JSON>("HomeController message list",
                             [asked, handle = onMain(weakSelf(this), &HomeController::handleMessageListOnMain)](
                                 bool success, JSON reply) mutable { handle(success, std::move(reply)); }));
}

void HomeController::handleMessageListOnMain(bool success, JSON response) {
  onMain(weakSelf(this), [success](HomeController& home, JSON reply) {
    // A failed reply keeps the messages and the count of the last good one.
    if (!success || integerField(reply, "error") != 0) return;
    home.messageData = messageRows(reply);
    inboxMessageCount() = static_cast<int>(home.messageData.size());
  })(std::move(response));
}

void HomeController::openInbox() {
  auto inbox = UIViewController::make<InboxController>();
  inbox->arr_requests = transactionData;
  inbox->arr_messages = messageData;
  // The counts are read when the presentation completes, not at the tap, so a reply that lands in
  // between is already in the badges.
  presentOverFullScreen(*this, inbox, [weak = std::weak_ptr<InboxController>(inbox)] {
    if (auto shown = weak.lock()) shown->setBadges(pendingRequestCount(), inboxMessageCount());
  });
}

void HomeController::openInboxOnMain() { onMain(weakSelf(this), &HomeController::openInbox)(); }

void HomeController::inbox_clicked(UIButton&) {
  // With no stored type none of the comparisons match and the tap does nothing; unlike
  // refreshHome, this path logs no error.
  auto lock = storedLockType();
  if (lock == LockType::PIN)
    presentWithKey<SecurityNoneAPI>(*this, OperationKey::inbox);
  else if (lock == LockType::TOUCHID)
    presentWithKey<TouchConfirm>(*this, OperationKey::inbox);
  else if (lock == LockType::IDENTITY)
    presentIdentityLock(*this, OperationKey::inbox, /*withToken=*/false);
  else if (lock == LockType::NOLOCK)
    openInbox();
}

void HomeController::scanqr_click(UIButton&) {
  switch (AVCaptureDevice::authorizationStatus(AVMediaTypeVideo)) {
    case AVAuthorizationStatus::authorized: onMain(weakSelf(this), &HomeController::presentScanner)(); break;
    case AVAuthorizationStatus::notDetermined:
      // The system may answer on a queue of its own, so the scanner's presentation is wrapped with
      // onMain before the question is put.
      AVCaptureDevice::requestAccess(
          AVMediaTypeVideo, [granted = onMain(weakSelf(this), &HomeController::presentScanner)](bool allowed) mutable {
            if (allowed) granted();
          });
      break;
    // iOS does not put the question again after a refusal, so the alert offers the way to the
    // Settings application instead.
    case AVAuthorizationStatus::denied: onMain(weakSelf(this), &HomeController::showCameraPermissionAlert)(); break;
    case AVAuthorizationStatus::restricted: break;
  }
}

void HomeController::setting_clicked(UIButton&) {
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, UIViewController::make<SettingAndHelp>());
}

void HomeController::showPendingCount() {
  auto button = btn_inbox.lock();
  if (!button) return;
  button->setTitle(localizedText("prompt.inbox") + " (" + std::to_string(pendingRequestCount().load()) + ")",
                   UIControlStateNormal);
}

void HomeController::presentScanner() {
  presentOverFullScreen(*this, UIViewController::make<BarcodeScannerController>());
}

void HomeController::showCameraPermissionAlert() {
  present(makeCameraPermissionAlert({},
                                    [] {
                                      auto settings = URL::make(UIApplicationOpenSettingsURLString);
                                      auto opener = URLOpener::shared();
                                      // The address is tested before it is dereferenced; if it is
                                      // missing or cannot be opened, the tap has no effect.
                                      if (settings && opener->canOpenURL(*settings)) opener->open(*settings, {}, {});
                                    }),
          /*animated=*/true);
}
