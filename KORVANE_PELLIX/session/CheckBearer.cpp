/*
 * Lays a clear screen over the one that presented it, reads the pending request list and then gets
 * out of the way. An empty token closes it, a pushed transaction id opens its approval directly,
 * and otherwise the helper fetches the list. The reply leads to the first request's approval, to a
 * re-authentication that can resume the check, or to a close. Dismissing a covered screen would
 * take down what stands above it, so the check's own steps test `isCovered` before they call
 * `dismiss`.
 */
#include "KORVANE_PELLIX/session/CheckBearer.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/credentials/service/RequestList.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

namespace {

// 3000, 3208, 3209 and 3210 lead to re-authentication; neighbours such as 3207 or 3211 end as a
// toast.
bool isSessionRefusal(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

/// What the screen the check closed over does with the list the check read.
void refreshScreenBelow(const std::shared_ptr<UIViewController>& screen) {
  // Both casts are tried on the same screen; one of neither kind, or a null pointer, is left
  // alone.
  if (auto settings = std::dynamic_pointer_cast<SettingsViewController>(screen))
    settings->reloadIfBiometricsUnavailable();
  if (auto home = std::dynamic_pointer_cast<HomeController>(screen)) home->showPendingCount();
}

}  // namespace

void CheckBearer::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(UIColor::clear());
  start();
}

void CheckBearer::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  showSpinner(*this);
}

void CheckBearer::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  hideSpinner(*this);
}

bool CheckBearer::isCovered() const {
  // Not a silent query: each true answer also writes a log line.
  auto over = presentedViewController();
  if (!over) return false;
  log("The bearer check waits below " + std::string(over->className()), LogLevel::info);
  return true;
}

void CheckBearer::start() {
  onMain(weakSelf(this), [](CheckBearer& self) {
    if (self.isCovered()) return;
    // Only emptiness is tested here; whether the service still accepts the token shows in the code
    // of the list reply.
    if (SecurityToken::shared()->accessToken.empty()) return self.dismiss(/*animated=*/false);
    log("CheckBearer is starting", LogLevel::info);
    log("Bearer token is valid", LogLevel::info);
    onMain(weakSelf(&self), &CheckBearer::proceedWithValidToken)();
  })();
}

void CheckBearer::proceedWithValidToken() {
  if (isCovered()) return;
  // A pushed id wins over the list: nothing is fetched on this path, and it does not set
  // `pendingRequestCount()`.
  const std::string pushed = SecurityToken::shared()->transactionID;
  if (pushed.empty()) return checkPendingRequests();
  auto approval = UIViewController::make<TransactionView>();
  approval->transactionID = pushed;
  // The approval screen closes this check when it closes.
  presentOverFullScreen(*this, approval);
}

void CheckBearer::checkPendingRequests() {
  if (SecurityToken::shared()->isProcessingBiometrics) return log("Biometrics is processing", LogLevel::error);
  CheckBearerHelper::shared()->fetchPendingRequests(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      Completion<std::optional<Data>>(
          "CheckBearer.checkPendingRequests", [weak = weakSelf(this)](std::optional<Data> body) {
            // The helper folds a transport failure and an empty body into the same `nullopt`, so
            // both end with this one message.
            if (!body) {
              // The check ends here, its message on the screen below.
              return showMessageDismissingCheckBearer(localizedText("result.server.connect.failure"), weak.lock());
            }
            // The helper answers on the session's queue, so the handling moves to main before it
            // touches the screen. Hiding the spinner afterwards also covers the handler's early
            // returns.
            onMain(weak, [](CheckBearer& self, Data reply) {
              self.handlePendingListReply(reply);
              hideSpinner(self);
            })(std::move(*body));
          }));
}

void CheckBearer::handlePendingListReply(const Data& body) {
  // A request opened over the check meanwhile (a push met in front) stays: closing now would
  // dismiss it instead of the check.
  if (isCovered()) return;
  std::string parseError;
  // Allowing fragments lets a bare value such as 3 parse, which separates two cases: unreadable
  // bytes are logged with the parser's error, and a readable value that is no object closes the
  // check further down.
  auto object = JSONSerialization::jsonObject(body, JSONSerialization::ReadingOptions::fragmentsAllowed, &parseError);
  if (!object) {
    log(parseError, LogLevel::error);
    return dismiss(/*animated=*/false);
  }
  if (!object->is_object()) return dismiss(/*animated=*/false);
  RequestList list(*object);
  log("Finish check with error status:" + list.errorDescription, LogLevel::error);
  if (list.error == 0) {
    log("Number of request:" + std::to_string(list.requestCount), LogLevel::info);
    // The list is captured by value because this step may run after the method's local has gone.
    onMain(weakSelf(this), [list](CheckBearer& self) {
      // Set before the cover test, so the count is updated even when a request opened meanwhile
      // stops the rest.
      pendingRequestCount() = list.requestCount;
      if (self.isCovered()) return;
      if (list.requestCount == 0) return self.closeCheck();
      hideSpinner(self);
      // Read before the dismissal, because UIKit clears `presentingViewController` once the check
      // is off the screen and the approval needs a screen to stand on.
      auto below = self.presentingViewController();
      self.dismiss(/*animated=*/false, [weak = weakSelf(&self), below, first = list.arrTrans]() mutable {
        // A nonzero count with no ids ends here, with the check already closed.
        if (first.empty()) return log("First transaction is empty", LogLevel::error);
        if (!below) return;
        auto approval = UIViewController::make<TransactionView>();
        // With a count of 2 and ids A and B, only A's approval opens from this reply.
        approval->transactionID = first.front();
        presentOverFullScreen(*below, approval, [below] { refreshScreenBelow(below); });
      });
    })();
    return;
  }
  if (isSessionRefusal(list.error)) {
    onMain(weakSelf(this), [](CheckBearer& self) {
      hideSpinner(self);
      if (self.isCovered()) return;
      auto weak = weakSelf(&self);
      // The check stays presented meanwhile, so a retry can fetch the list again on the same
      // screen. Both callbacks hold it weakly and do nothing once it has gone.
      reauthCheckAccessToken(self,
                             Completion<>("retryCheckAccessToken",
                                          [weak] {
                                            if (auto check = weak.lock()) retryCheckAccessToken(*check);
                                          }),
                             // Wherever nothing will resume the check, it closes rather than block the screen below.
                             [weak] {
                               if (auto check = weak.lock()) check->closeCheck();
                             });
    })();
    return;
  }
  // Other codes end the check with the service's own description. The toast waits for the
  // dismissal and goes to the screen below, since the check's view is leaving.
  onMain(weakSelf(this), [description = list.errorDescription](CheckBearer& self) {
    hideSpinner(self);
    if (self.isCovered()) return;
    auto below = self.presentingViewController();
    self.dismiss(/*animated=*/false, [below, description] {
      if (below) makeToast(*below->view(), description, HRToastConfig{});
    });
  })();
}

void CheckBearer::closeCheck() {
  // Hidden before the cover test, so a covered check stays open but stops spinning.
  hideSpinner(*this);
  if (isCovered()) return;
  auto below = presentingViewController();
  dismiss(/*animated=*/false, [below] { refreshScreenBelow(below); });
}

// Goes straight to the list fetch: unlike `start`, it tests neither the token nor the pushed id
// again.
void retryCheckAccessToken(CheckBearer& check) { check.checkPendingRequests(); }

void closeOverBearerCheck(UIViewController& screen, std::optional<std::string> message, bool pushFromLeft) {
  auto below = screen.presentingViewController();
  if (!below) return;
  std::shared_ptr<UIViewController> closer;  // dismisses what stands above it
  auto shownAfter = below;
  // With home, check and `screen` stacked in that order, `closer` becomes home, and dismissing
  // from it removes the check and `screen` together. With `screen` directly on home, `closer`
  // stays null and `screen` alone is dismissed.
  if (std::dynamic_pointer_cast<CheckBearer>(below)) {
    if (auto under = below->presentingViewController()) {
      closer = under;
      shownAfter = under;
    }
  }
  if (pushFromLeft) animateTransitionFromLeft(screen);
  // Runs when the dismissal is done, on the screen that remains; without a message it does
  // nothing.
  auto toast = [shownAfter, message = std::move(message)] {
    if (message) makeToast(*shownAfter->view(), *message, HRToastConfig{});
  };
  if (closer) return closer->dismiss(/*animated=*/false, std::move(toast));
  screen.dismiss(/*animated=*/false, std::move(toast));
}

std::shared_ptr<CheckBearerHelper> CheckBearerHelper::shared() {
  return Environment::current().shared<CheckBearerHelper>([] { return std::make_shared<CheckBearerHelper>(); });
}

void CheckBearerHelper::fetchPendingRequests(const std::shared_ptr<UIViewController>& from,
                                             Completion<std::optional<Data>> completion) {
  log("Check security token", LogLevel::debug);
  ServiceSession session;
  session.timeoutIntervalForRequest = 10;
  session.timeoutIntervalForResource = 30;
  // An offline call waits for a network instead of failing at once; as in `URLSession`, the
  // resource limit of 30 seconds bounds that wait.
  session.waitsForConnectivity = true;
  session.requestTimeout = 60;
  session.callback = ServiceSession::Callback::sessionQueue;
  // Held weakly so that a slow call does not keep a closed screen alive; the completion runs
  // either way.
  std::weak_ptr<UIViewController> screen = from;
  // The token is read at each call, so a fetch after re-authentication sends whichever one is
  // stored by then.
  callService("/requests/list", serviceBody(JSON::object(), RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
              Completion<ServiceOutcome>("CheckBearerHelper.fetchPendingRequests",
                                         [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (outcome.replied() && outcome.data && !outcome.data->empty()) {
                                             onMain(screen, [](UIViewController& shown) { hideSpinner(shown); })();
                                             return completion(std::move(outcome.data));
                                           }
                                           // The text is copied out first because `outcome`
                                           // belongs to this callback, while the logging step may
                                           // run later on main.
                                           std::string reason = outcome.transportError
                                                                    ? outcome.transportError->localizedDescription
                                                                    : "The pending list came back empty";
                                           onMain(screen, [reason](UIViewController& shown) {
                                             hideSpinner(shown);
                                             log(reason, LogLevel::error);
                                           })();
                                           completion(std::nullopt);
                                         }),
              session);
}
