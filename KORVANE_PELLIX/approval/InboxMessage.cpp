#include "KORVANE_PELLIX/approval/InboxMessage.h"

#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

std::shared_ptr<InboxMessage> InboxMessage::shared() {
  return Environment::current().shared<InboxMessage>([] { return std::make_shared<InboxMessage>(); });
}

void InboxMessage::fetchMessageList(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion) {
  std::weak_ptr<UIViewController> screen = from;
  ServiceSession session;
  session.callback = ServiceSession::Callback::sessionQueue;
  callService("/messages/list", serviceBody(JSON::object(), RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
              Completion<ServiceOutcome>("InboxMessage.fetchMessageList",
                                         [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (!outcome.replied()) {
                                             // A screen is held and let go on the main thread only.
                                             DispatchQueue::main().async([screen] {
                                               if (auto shown = screen.lock()) {
                                                 hideSpinner(*shown);
                                                 showServerFailure(*shown, 0);
                                               }
                                             });
                                             return completion(false, JSON::object());
                                           }
                                           if (!outcome.reply)
                                             return completion.abandon("the message list's reply is no JSON object");
                                           completion(true, std::move(*outcome.reply));
                                         }),
              session);
}
