#include "KORVANE_PELLIX/approval/API.h"

#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

std::shared_ptr<API> API::shared() {
  return Environment::current().shared<API>([] { return std::make_shared<API>(); });
}

void API::fetchPendingRequests(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion) {
  if (from) showSpinner(*from);
  std::weak_ptr<UIViewController> screen = from;
  ServiceSession session;
  session.callback = ServiceSession::Callback::sessionQueue;
  callService("/requests/list", serviceBody(JSON::object(), RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
              Completion<ServiceOutcome>("API.fetchPendingRequests",
                                         [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (!outcome.replied()) {
                                             auto done =
                                                 std::make_shared<Completion<bool, JSON>>(std::move(completion));
                                             DispatchQueue::main().async([screen, done] {
                                               (*done)(false, JSON::object());
                                               if (auto shown = screen.lock()) {
                                                 hideSpinner(*shown);
                                                 showServerFailure(*shown, 0);
                                               }
                                             });
                                             return;
                                           }
                                           if (!outcome.reply)
                                             return completion.abandon("the pending list's reply is no JSON object");
                                           completion(true, std::move(*outcome.reply));
                                         }),
              session);
}
