/*
 * Sends the calls for binding and reloading a SIM to the service, all of them through `send`. Each
 * call puts a spinner on the screen, builds its JSON members and passes its completion along;
 * `send` takes the spinner down again and runs the completion with the reply's bytes, or with
 * nothing when no reply came. Error codes inside a body are not interpreted here but left to the
 * caller. The caller also keeps the order, since a response call needs the ID taken from the reply
 * to its request call.
 */
#include "KORVANE_PELLIX/pkisim/SimManage.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIViewController.h"

#include <utility>

namespace {

constexpr double kSessionTimeout = 120;
// The reload response gets half the session time of the other calls, 60 against 120.
constexpr double kReloadResponseTimeout = 60;
/// The request's own time-out: the longest the service may stay silent once the request is out.
constexpr double kRequestTimeout = 60;

}  // namespace

std::shared_ptr<SimManage> SimManage::shared() {
  return Environment::current().shared<SimManage>([] { return std::make_shared<SimManage>(); });
}

void SimManage::activateInitialize(const std::shared_ptr<UIViewController>& screen, std::string msisdn,
                                   Reply completion) {
  showSpinner(*screen);
  // The one body here that names its request ID form; the other calls take the default of
  // `serviceBody`.
  send(screen, "/pki-sims/activate/initialize",
       serviceBody(JSON{{"msisdn", std::move(msisdn)}}, RequestIDForm::leadingBlank), kSessionTimeout,
       std::move(completion));
}

void SimManage::activateRequest(const std::shared_ptr<UIViewController>& screen, std::string requestID, std::string otp,
                                std::string pkiSimPin, Reply completion) {
  // The queued block owns this object, the screen and the completion, so nothing it needs can go
  // away before it runs. It moves its captures into the request and is therefore good for a single
  // run.
  auto self = shared_from_this();
  auto work = [self, screen, requestID = std::move(requestID), otp = std::move(otp), pin = std::move(pkiSimPin),
               completion = std::make_shared<Reply>(std::move(completion))]() mutable {
    showSpinner(*screen);
    JSON members{{"requestID", std::move(requestID)},
                 {"otp", std::move(otp)},
                 {"uiccEnabled", false},
                 {"pkiSimPin", std::move(pin)}};
    self->send(screen, "/pki-sims/activate/request", serviceBody(std::move(members)), kSessionTimeout,
               std::move(*completion));
  };
  DispatchQueue::main().async(std::move(work));
}

void SimManage::activateResponse(const std::shared_ptr<UIViewController>& screen, std::string requestID,
                                 std::string otp, std::string authSignature, Reply completion) {
  // Goes up at once on the caller's queue, so call this on the main queue; the two request calls
  // queue themselves instead.
  showSpinner(*screen);
  JSON members{
      {"requestID", std::move(requestID)}, {"otp", std::move(otp)}, {"authSignature", std::move(authSignature)}};
  send(screen, "/pki-sims/activate/response", serviceBody(std::move(members)), kSessionTimeout, std::move(completion));
}

void SimManage::reloadRequest(const std::shared_ptr<UIViewController>& screen, std::string iccid, std::string pkiSimPin,
                              Reply completion) {
  auto self = shared_from_this();
  auto work = [self, screen, iccid = std::move(iccid), pin = std::move(pkiSimPin),
               completion = std::make_shared<Reply>(std::move(completion))]() mutable {
    showSpinner(*screen);
    // The service reads this flag as a text here, unlike in the activation request.
    JSON members{{"iccid", std::move(iccid)}, {"uiccEnabled", "false"}, {"pkiSimPin", std::move(pin)}};
    self->send(screen, "/pki-sims/reload/request", serviceBody(std::move(members)), kSessionTimeout,
               std::move(*completion));
  };
  DispatchQueue::main().async(std::move(work));
}

void SimManage::reloadResponse(const std::shared_ptr<UIViewController>& screen, std::string requestID, std::string otp,
                               std::string authSignature, Reply completion) {
  showSpinner(*screen);
  JSON members{
      {"requestID", std::move(requestID)}, {"otp", std::move(otp)}, {"authSignature", std::move(authSignature)}};
  send(screen, "/pki-sims/reload/response", serviceBody(std::move(members)), kReloadResponseTimeout,
       std::move(completion));
}

void SimManage::send(const std::shared_ptr<UIViewController>& screen, const char* path, const JSON& body,
                     double sessionTimeout, Reply completion) {
  const auto session = ServiceSession::onSessionQueue(sessionTimeout, kRequestTimeout);
  // The access token is read at each send, so a call repeated after the session was renewed
  // carries the new token.
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(std::string("SimManage ") + path,
                                         [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           // A reply counts as such whatever error code its body
                                           // holds. One without bytes becomes an empty `Data`, so
                                           // that nothing at all keeps meaning a failed call.
                                           if (outcome.replied()) {
                                             // The handler owns the screen, so it still exists
                                             // here even if it was dismissed while the call was
                                             // out.
                                             hideSpinner(*screen);
                                             return completion(outcome.data.value_or(Data{}));
                                           }
                                           if (outcome.kind == ServiceOutcome::Kind::transportFailed) {
                                             std::string reason = outcome.transportError
                                                                      ? outcome.transportError->localizedDescription
                                                                      : std::string("no reply");
                                             // The message is queued while the completion below is
                                             // called directly, so a caller may learn of the
                                             // failure before the owner sees it.
                                             DispatchQueue::main().async([screen, reason = std::move(reason)] {
                                               hideSpinner(*screen);
                                               showServerFailure(*screen, 0);
                                               log(reason, LogLevel::error);
                                             });
                                           } else {
                                             hideSpinner(*screen);
                                           }
                                           // Both failure branches end here and the reply branch
                                           // has returned, so the completion runs once on each
                                           // path.
                                           completion(std::nullopt);
                                         }),
              session);
}
