/*
 * Posts the two inbox queries and turns each outcome into a completion call, an abandoned
 * completion or something shown on the calling screen. Both fetches go through post, which checks
 * the network, sends the call and deals with unsent and failed calls before handing the outcome to
 * the fetch's own handler. The handlers differ in order: the message list answers its caller first
 * and routes the service code afterwards, while the request list routes first and answers for code
 * 0 alone. Screens and the client are held weakly across the call, so a reply may find either
 * gone.
 */
#include "KORVANE_PELLIX/approval/InboxMessage.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;

std::string messageURL() {
  auto config = AWSV4Info::shared();
  return config ? config->link + "/messages/list" : "";
}

/// On the main queue: `body` with the screen, when it is still there.
template <class Body>
void onScreen(const Screen& from, Body body) {
  // onMain returns a callable bound to the weak screen; the trailing parentheses start it.
  onMain(from, std::move(body))();
}

void toastDescription(UIViewController& screen, const std::string& description) {
  hideSpinner(screen);
  if (auto view = screen.view()) makeToast(*view, description, HRToastConfig{});
}

// This range and the next one adjoin without overlapping: 3210 still leads to re-authentication,
// 3211 already ends the activation.
bool refusesTheAccessToken(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }

}  // namespace

std::shared_ptr<InboxMessage> InboxMessage::shared() {
  // The client has to be owned by a shared_ptr, because post calls shared_from_this.
  return Environment::current().shared<InboxMessage>([] { return std::make_shared<InboxMessage>(); });
}

InboxMessage::InboxMessage() : message_url(messageURL()) {}

void InboxMessage::fetchMessageList(const std::shared_ptr<UIViewController>& from, Answer completion) {
  post("/messages/list", from, std::move(completion),
       [](InboxMessage& self, Screen screen, Answer completion, ServiceOutcome outcome) {
         if (!outcome.replied()) return completion(false, JSON::object());
         if (!outcome.reply) return completion.abandon("the message list's reply is no JSON object");
         // The reply is copied here, not moved, because routeCode still reads the outcome on the
         // next line. The caller therefore receives the object even when it carries a refusal such
         // as 3209.
         completion(true, *outcome.reply);
         self.routeCode(screen, outcome, /*requestList=*/false);
       });
}

void InboxMessage::fetchRequestList(const std::shared_ptr<UIViewController>& from, Answer completion) {
  if (from) showSpinner(*from);
  post("/requests/list", from, std::move(completion),
       [](InboxMessage& self, Screen screen, Answer completion, ServiceOutcome outcome) {
         if (!outcome.replied())
           return completion.abandon("the request list got no reply: the server-failure toast instead");
         if (!outcome.reply) return completion.abandon("the request list's reply is no JSON object");
         // The code is optional, and an absent one compares unequal to 0. A reply without "error"
         // is thus abandoned and routed like a refusal.
         if (outcome.error != 0) {
           completion.abandon("the request list was answered with a code: routed here");
           return self.routeCode(screen, outcome, /*requestList=*/true);
         }
         // The completion and the reply travel as arguments to the main queue, where the spinner
         // goes before the caller sees the rows.
         onMain([screen](Answer done, JSON reply) {
           if (auto shown = screen.lock()) hideSpinner(*shown);
           done(true, std::move(reply));
         })(std::move(completion), std::move(*outcome.reply));
       });
}

void InboxMessage::post(std::string_view path, Screen from, Answer completion, ReplyHandler handle) {
  if (!CheckInternet::isConnected()) return completion.abandon("offline: nothing is sent");
  // The access token is read when the call is made, so a retry after re-authentication sends the
  // token held at that moment.
  callService(path, serviceBody(JSON::object(), RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken), ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>("InboxMessage " + std::string(path),
                                         [weak = weakSelf(this), from, handle = std::move(handle),
                                          completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           // An unsent call stops here: no failure toast, and the
                                           // fetch's handler does not run.
                                           if (outcome.kind == ServiceOutcome::Kind::notSent)
                                             return completion.abandon("nothing was sent: " + outcome.notSentReason);
                                           // This comes before the client is locked, so the screen
                                           // gets its failure toast even if the client has gone.
                                           if (!outcome.replied())
                                             onScreen(from, [](UIViewController& shown) {
                                               hideSpinner(shown);
                                               showServerFailure(shown, 0);
                                             });
                                           auto self = weak.lock();
                                           if (!self) return completion.abandon("the inbox client is gone");
                                           handle(*self, from, std::move(completion), std::move(outcome));
                                         }),
              ServiceSession::onSessionQueue());
}

void InboxMessage::routeCode(Screen from, const ServiceOutcome& outcome, bool requestList) {
  // Copied out of the outcome because the blocks below run later on the main queue, when the
  // reference may no longer be valid.
  const std::string description = outcome.errorDescription.value_or("");
  // Only a present 0 ends here. An absent code passes both range checks and reaches the toast at
  // the end, as 3214 would.
  if (outcome.error == 0) return;
  if (outcome.error && refusesTheAccessToken(*outcome.error)) {
    // The gate presents screens: it is entered on the main queue, whatever queue the reply came on.
    return onScreen(from, [client = weakSelf(this), requestList](UIViewController& screen) {
      // Of the two fetches, the request list is the one that showed a spinner, so only its route
      // takes one down.
      if (requestList) hideSpinner(screen);
      auto self = client.lock();
      if (requestList)
        reauthInboxRequestList(screen, self);
      else
        reauthInboxMessageList(screen, self);
    });
  }
  if (outcome.error && endsTheActivation(*outcome.error)) {
    return onScreen(from, [description](UIViewController& screen) {
      hideSpinner(screen);
      resetActivationState(weakSelf(&screen).lock(), description);
    });
  }
  onScreen(from, [description](UIViewController& screen) { toastDescription(screen, description); });
}

// A retry passes through routeCode like a first call, so another 3000 leads to the gate again.
void retryInboxMessageList(const std::shared_ptr<UIViewController>& from) {
  InboxMessage::shared()->fetchMessageList(from, InboxMessage::Answer("retryInboxMessageList", [](bool, JSON) {}));
}

void retryInboxRequestList(const std::shared_ptr<UIViewController>& from) {
  InboxMessage::shared()->fetchRequestList(from, InboxMessage::Answer("retryInboxRequestList", [](bool, JSON) {}));
}
