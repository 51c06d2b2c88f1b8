/*
 * Talks to the approval service for the screens that wait on it, and runs the owner's face check.
 * A fetch of the pending list is sorted by the reply's error code into opening a request, passing
 * the "go_home" gate, ending the activation or a toast; the gate's continuations lead back into
 * the same fetch. Replies are handled off the main queue, so screen work is queued to it and
 * reaches the screen through a weak pointer: a screen closed in the meantime is skipped. The
 * pending count is shared with the rest of the program and is set before the screen is looked at.
 */
#include "KORVANE_PELLIX/approval/API.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionConfiguration.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;

/// `body` with the screen on the main queue, when it is still there.
template <class Body>
void onScreen(const Screen& from, Body body) {
  // onMain returns a callable that holds the weak screen and the body; the trailing call queues
  // it, so the caller goes on before the body has run.
  onMain(from, std::move(body))();
}

// 3208, 3209 and 3210 belong here and 3211 to the next test. The two ranges do not overlap, so the
// order in which the fetch tests them does not matter.
bool refusesTheAccessToken(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }

/// The transaction an entry of "requests" names: its text, or the first text of its array.
std::optional<std::string> entryTransactionID(const JSON& entry) {
  // An array ["A", "B"] yields "A"; a number, an empty array or an array that starts with a number
  // yields nothing, and the caller moves on to the next entry.
  if (!entry.is_object()) return std::nullopt;
  auto found = entry.find("transactionID");
  if (found == entry.end()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  if (found->is_array() && !found->empty() && found->front().is_string()) return found->front().get<std::string>();
  return std::nullopt;
}

/// The fetches the gate's continuations make answer nobody.
Completion<bool, JSON> unanswered(const char* label) {
  return Completion<bool, JSON>(label, [](bool, JSON) {});
}

}  // namespace

std::shared_ptr<API> API::shared() {
  return Environment::current().shared<API>([] { return std::make_shared<API>(); });
}

void API::fetchPendingRequests(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion) {
  if (from) showSpinner(*from);
  Screen screen = from;
  // Named before the call is built, so that both the request and its handler belong to this
  // session and its queue.
  const auto session = ServiceSession::onSessionQueue();
  auto handle = [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
    if (!outcome.replied()) {
      // The completion moves into a shared holder, so the queued block still owns it once this
      // handler has returned.
      auto done = std::make_shared<Completion<bool, JSON>>(std::move(completion));
      DispatchQueue::main().async([screen, done] {
        (*done)(false, JSON::object());
        if (auto shown = screen.lock()) {
          hideSpinner(*shown);
          showServerFailure(*shown, 0);
        }
      });
      return;
    }
    if (!outcome.reply || !outcome.error || !outcome.errorDescription)
      return completion.abandon("the pending list's reply has no integer error and text description");
    const int64_t code = *outcome.error;
    const std::string description = *outcome.errorDescription;
    if (code == 0) {
      onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
      // Only an accepted reply clears this flag; after an error code it stays for the next fetch.
      UserDefaults::standard().removeObject("typeLoad");
      auto requests = outcome.reply->find("requests");
      if (requests != outcome.reply->end() && requests->is_array()) {
        // The list is copied because the reply itself is moved into the completion at the end,
        // possibly before the main queue runs this block. A missing or non-array "requests" opens
        // nothing and leaves the pending count as it was, yet the completion still gets true.
        onScreen(screen, [list = *requests](UIViewController& shown) {
          auto self = weakSelf(&shown).lock();
          if (list.empty())
            API::shared()->showEmptyPendingList(self, list);
          else
            API::shared()->presentPendingRequests(list, self);
        });
      }
    } else if (refusesTheAccessToken(code)) {
      onScreen(screen, [](UIViewController& shown) {
        hideSpinner(shown);
        // The gate receives the retry as a completion holding the screen weakly, so waiting for
        // the owner does not keep a closed screen alive.
        reauthGoHome(shown, Completion<>("API go_home retry",
                                         [again = weakSelf(&shown)] { API::shared()->retryGoHome(again.lock()); }));
      });
    } else if (endsTheActivation(code)) {
      onScreen(screen, [description](UIViewController& shown) {
        hideSpinner(shown);
        resetActivationState(weakSelf(&shown).lock(), description);
      });
    } else {
      onScreen(screen, [description](UIViewController& shown) {
        hideSpinner(shown);
        if (auto view = shown.view()) makeToast(*view, description, HRToastConfig{});
      });
    }
    // True means that a well-formed reply came, not that the service accepted the request: a reply
    // with error 3211 also arrives as true. The blocks queued above may not have run yet.
    completion(true, std::move(*outcome.reply));
  };
  // The access token is read on each call, so a fetch repeated after the gate sends the one stored
  // by then.
  callService("/requests/list", serviceBody(JSON::object(), RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
              Completion<ServiceOutcome>("API.fetchPendingRequests", std::move(handle)), session);
}

void API::presentPendingRequests(const JSON& requests, const std::shared_ptr<UIViewController>& from) {
  // Counts entries, not usable transactions: of three entries whose first has an empty
  // "transactionID" array, the count is 3 and the second is opened. It is set even without a
  // screen to present from.
  pendingRequestCount() = static_cast<int>(requests.size());
  if (!from) return;
  for (const auto& entry : requests) {
    auto id = entryTransactionID(entry);
    if (!id) continue;
    auto screen = UIViewController::make<TransactionView>();
    screen->transactionID = *id;
    animateTransitionFromRight(*from);
    presentOverFullScreen(*from, screen);
    return;
  }
}

void API::showEmptyPendingList(const std::shared_ptr<UIViewController>& from, const JSON&) {
  pendingRequestCount() = 0;
  if (!from) return;
  hideSpinner(*from);
  if (auto home = std::dynamic_pointer_cast<HomeController>(from)) home->fetchMessageList();
}

// Runs after a lock screen. A refusal or a closed screen ends here, and nothing is fetched.
void API::afterReauthGoHome(bool authorised, const std::shared_ptr<UIViewController>& screen) {
  if (!authorised || !screen) return;
  auto login = LoginHelper::shared();
  if (!login->isRefreshTokenValid()) return goToLogin(*screen, OperationKey::go_home);
  login->reloginWithRefreshToken(screen, OperationKey::go_home,
                                 Completion<>("API.afterReauthGoHome renewal", [weak = Screen(screen)] {
                                   // The renewal may outlast the screen; the fetch is then
                                   // dropped.
                                   if (auto shown = weak.lock())
                                     API::shared()->fetchPendingRequests(shown, unanswered("API go_home fetch"));
                                 }));
}

void API::retryGoHome(const std::shared_ptr<UIViewController>& screen) {
  if (screen) fetchPendingRequests(screen, unanswered("API go_home retry fetch"));
}

void API::checkServerReachable(const std::string& url, Completion<bool> completion) {
  auto target = URL::make(url);
  if (!target) return completion(false);
  auto done = std::make_shared<Completion<bool>>(std::move(completion));
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration());
  session
      ->dataTask(*target,
                 [done](std::optional<Data>, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
                   auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
                   (*done)(!error && http && http->statusCode() >= 200 && http->statusCode() <= 299);
                 })
      ->resume();
  // Invalidating right after the start lets the running task finish and then releases the session,
  // which would otherwise stay alive.
  session->finishTasksAndInvalidate();
}

void API::authenticateFace(const std::string& documentNumber, const std::shared_ptr<UIViewController>& from,
                           Completion<bool, std::string> completion) {
  // Shared because the outer block and the framework's callback both need it; each path through
  // them answers it once.
  auto done = std::make_shared<Completion<bool, std::string>>(std::move(completion));
  DispatchQueue::main().async([documentNumber, screen = Screen(from), done] {
    if (!CheckInternet::isConnected()) {
      if (auto shown = screen.lock()) showNoInternet(*shown);
      return (*done)(false, "");
    }
    // The title lives in the framework's shared configuration, so it has to be set before the face
    // screen starts.
    ICAOConfiguration::shared()->setTittleScanFaceViewController(localizedText("text.authenticate.navigation.title"));
    VerikoICAO::startFaceAuth(
        SubjectCreate(), documentNumber, /*retrieveVideo=*/false, [done](VERIKOResult<FaceResult> result) {
          // The result is brought back to the main queue whichever thread the framework answers
          // on, so callers may touch their screens directly.
          DispatchQueue::main().async([done, result = std::move(result)] {
            if (result.isSuccess())
              return (*done)(true, result.value().verification_result.final_result.claim_sources.JWT);
            log(errorDescription(result.error()), LogLevel::error);
            (*done)(false, "");
          });
        });
  });
}
