/*
 * Posts four kinds of approval request and hands the reply's bytes back through one private path.
 * The public methods put up the spinner, settle the body and pick a session length, then meet in
 * send; confirmRequest does so after a hop to the main queue and a connectivity check. send takes
 * the access token from the shared SecurityToken and sorts each outcome into abandoned, data or
 * nothing.
 */
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"

#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;

constexpr TimeInterval kShortSession = 60;
constexpr TimeInterval kLongSession = 120;
constexpr TimeInterval kRequestTimeout = 60;

void hideSpinnerOf(const Screen& from) {
  onMain(from, [](UIViewController& screen) { hideSpinner(screen); })();
}

}  // namespace

std::shared_ptr<TransactionsHelper> TransactionsHelper::shared() {
  // make_shared matters here: send calls shared_from_this, which works only on an object already
  // owned by a shared_ptr.
  return Environment::current().shared<TransactionsHelper>([] { return std::make_shared<TransactionsHelper>(); });
}

void TransactionsHelper::getRequestInfo(const std::shared_ptr<UIViewController>& from, std::string transactionID,
                                        std::string clusterName, ReplyCompletion completion) {
  // A null screen skips the spinner but not the request; the weak pointer given to send is then
  // empty.
  if (from) showSpinner(*from);
  send("/requests/info", serviceBody(JSON{{"transactionID", std::move(transactionID)}}, RequestIDForm::leadingBlank),
       std::move(clusterName), kShortSession, from, std::move(completion));
}

void TransactionsHelper::sendAuthorizeKeySignature(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                                   std::string authorizeKeySignature, ReplyCompletion completion) {
  if (from) showSpinner(*from);
  auto otp = currentOTP();
  // Must come before the body is built, since otp is dereferenced there.
  if (!otp) return completion.abandon("no current one-time code: nothing is sent");
  JSON body{{"requestID", std::move(requestID)},
            {"lang", currentLanguageCode()},
            {"authorizeKeySignature", std::move(authorizeKeySignature)},
            {"otp", std::move(*otp)},
            {"certificates", "single"}};
  send("/credentials/sendAuthorizeKeySignature", body, "", kLongSession, from, std::move(completion));
}

void TransactionsHelper::confirmRequest(const std::shared_ptr<UIViewController>& from, JSON body,
                                        std::string clusterName, ReplyCompletion completion) {
  // Made weak before the hop, so the queued work does not keep a closed screen alive; it is locked
  // again when that work runs.
  Screen screen = from;
  onMain(weakSelf(this),
         [screen](TransactionsHelper& self, JSON body, std::string clusterName, ReplyCompletion completion) {
           auto shown = screen.lock();
           // Checked on the later turn, so it reflects the connection just before sending, and
           // ahead of the spinner so that none is put up offline.
           if (!CheckInternet::isConnected()) {
             if (shown) showNoInternet(*shown);
             return completion.abandon("offline: the no-internet toast instead");
           }
           if (shown) showSpinner(*shown);
           // The body goes as the core writes it: "/" unescaped and nothing stripped, so a value
           // holding a quote or a backslash arrives whole and cannot add members.
           self.send("/requests/confirm", body, std::move(clusterName), kLongSession, screen, std::move(completion));
         })(std::move(body), std::move(clusterName), std::move(completion));
}

void TransactionsHelper::cancelRequest(const std::shared_ptr<UIViewController>& from, std::string transactionID,
                                       std::string clusterName, ReplyCompletion completion) {
  if (from) showSpinner(*from);
  // This body goes through serviceBody as in getRequestInfo, whereas the signature and
  // confirmation bodies reach send as plain JSON.
  send("/requests/cancel",
       serviceBody(JSON{{"transactionID", std::move(transactionID)}, {"denyReason", "Not accept this transaction"}},
                   RequestIDForm::leadingBlank),
       std::move(clusterName), kShortSession, from, std::move(completion));
}

void TransactionsHelper::send(std::string_view path, const JSON& body, std::string clusterName,
                              TimeInterval sessionTimeout, Screen from, ReplyCompletion completion) {
  const auto session = ServiceSession::onSessionQueue(sessionTimeout, kRequestTimeout);
  // The token is read on each send and not stored here, so a confirmation uses the one current
  // when its main-queue turn runs.
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken, std::move(clusterName)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "TransactionsHelper " + std::string(path),
                  [from = std::move(from), completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    // Tested first so that the caller can tell a request that never left, which
                    // abandons the completion, from a failed transfer, which completes with
                    // nothing.
                    if (outcome.kind == ServiceOutcome::Kind::notSent)
                      return completion.abandon("nothing was sent: " + outcome.notSentReason);
                    if (outcome.replied() && outcome.data) {
                      hideSpinnerOf(from);
                      return completion(std::move(outcome.data));
                    }
                    if (outcome.transportError) {
                      // Logged outside the main-queue block, so the line does not depend on the
                      // screen still being there.
                      log("TransactionsHelper " + outcome.path + ": " + outcome.transportError->localizedDescription,
                          LogLevel::error);
                      onMain(from, [](UIViewController& screen) {
                        hideSpinner(screen);
                        showServerFailure(screen, 0);
                      })();
                    }
                    // The two branches that use the completion earlier both return, so it is used
                    // exactly once on each path.
                    completion(std::nullopt);
                  }),
              session);
}
