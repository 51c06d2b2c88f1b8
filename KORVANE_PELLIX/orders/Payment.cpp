/*
 * Sends the order and payment requests and turns each reply into a completion, a toast, a new
 * screen or a renewal of the session. An operation queues its spinner, sends its body through
 * `send` and keeps the screen only weakly while it waits, so a pending request does not hold a
 * closed screen. Its handler deals with an unsent request first, then passes the outcome to
 * `received`; checkout, list and information go on to `codeAndDescription` and branch on the code.
 * Whichever branch is taken, the completion is either called once or abandoned with a reason.
 * `afterReauthOrderInfo` and `retryOrderInfo` lead back to the order screen, which then asks
 * again.
 */
#include "KORVANE_PELLIX/orders/Payment.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIViewController.h"

#include <optional>
#include <utility>

namespace {

constexpr char kProvidersPath[] = "/systems/getPaymentProviders";
constexpr char kCheckoutPath[] = "/orders/checkout";
constexpr char kListPath[] = "/orders/list";
constexpr char kInfoPath[] = "/orders/info";

using Screen = std::weak_ptr<UIViewController>;

// The access token is read when the request is made, so a retry after a renewal goes out with the
// token stored by then. The delegate is the shared client, whichever instance the operation was
// called on. Handlers run on the session's queue, which is why their work on views goes through
// `onScreen`.
void send(const char* path, const JSON& body, Completion<ServiceOutcome> handler) {
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(Payment::shared())), std::move(handler),
              ServiceSession::onSessionQueue());
}

/// `body` with the screen on the main queue, when the screen is still there then.
template <class Body>
void onScreen(const Screen& screen, Body body) {
  // The weak pointer is locked inside the block, not when it is queued: a screen released in
  // between is skipped, and one still there is held until `body` returns. The lambda is mutable so
  // that a `body` that changes its own captures can be called too.
  DispatchQueue::main().async([screen, body = std::move(body)]() mutable {
    if (auto shown = screen.lock()) body(*shown);
  });
}

void hideSpinnerOn(const Screen& screen) {
  onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
}

void toastOn(const Screen& screen, std::string text) {
  // Spinner and toast share one block, so no other main-queue work comes between hiding the one
  // and showing the other. A screen without a view loses its spinner but gets no toast.
  onScreen(screen, [text = std::move(text)](UIViewController& shown) {
    hideSpinner(shown);
    if (auto view = shown.view()) makeToast(*view, text, HRToastConfig{});
  });
}

/// The receiving steps every operation shares: the spinner hidden, a transport failure toasted,
/// and the reply object when data came with one.
std::optional<JSON> received(const ServiceOutcome& outcome, const Screen& screen, bool providers) {
  // Queued ahead of the failure message below; the main queue runs its blocks in order, so the
  // spinner is gone before the message shows.
  hideSpinnerOn(screen);
  // A transport failure does not return here. Whether the caller gets a reply depends only on the
  // test after this block, and when that fails the user has already been told.
  if (outcome.kind == ServiceOutcome::Kind::transportFailed) {
    if (providers)
      onScreen(screen, [](UIViewController& shown) { showServerFailure(shown, 0); });
    else
      toastOn(screen, localizedText("result.server.connect.failure"));
  }
  // Callers use `find` and compare with `end()` on the result, so it must be an object: a reply of
  // `[]` or `"ok"` ends here just like a missing one.
  if (!outcome.data || !outcome.reply || !outcome.reply->is_object()) return std::nullopt;
  return outcome.reply;
}

// True for 3000, 3208, 3209 and 3210. The next range starts at 3211, so no code satisfies both
// tests and callers may make them in either order.
bool refusesTheToken(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }
bool endsTheSession(int64_t code) { return code >= 3211 && code <= 3213; }

/// "error" and "errorDescription" of a checkout, list or information reply; nothing when either
/// is missing or of another type.
std::optional<std::pair<int64_t, std::string>> codeAndDescription(const JSON& reply) {
  // The description is required even on success: a reply of {"error": 0} alone gives nothing, and
  // the caller abandons its completion although the code is 0.
  auto code = integerField(reply, "error");
  auto description = stringField(reply, "errorDescription");
  if (!code || !description) return std::nullopt;
  return std::pair{*code, *description};
}

/// `call(completion)` queued on main, then the spinner hidden and `description` toasted.
template <class... Args, class Call>
void completeOnMainAndToast(const Screen& screen, Completion<Args...> completion, std::string description, Call call) {
  // The block below is not mutable, so a completion captured by value would be const inside it.
  // Behind the shared pointer it stays callable as a non-const object.
  auto held = std::make_shared<Completion<Args...>>(std::move(completion));
  DispatchQueue::main().async([screen, held, description = std::move(description), call = std::move(call)] {
    // The completion runs first and whether or not the screen still exists. The screen is locked
    // only afterwards, so if the completion causes its release, the hide and the toast are
    // skipped.
    call(*held);
    if (auto shown = screen.lock()) {
      hideSpinner(*shown);
      if (auto view = shown->view()) makeToast(*view, description, HRToastConfig{});
    }
  });
}

}  // namespace

ProviderItem::ProviderItem(const JSON& provider)
    : code(stringField(provider, "code").value_or("")),
      name(stringField(provider, "name").value_or("")),
      image(stringField(provider, "image").value_or("")),
      imageUrl(stringField(provider, "imageUrl").value_or("")),
      returnUrl(stringField(provider, "returnUrl").value_or("")),
      ipnUrl(stringField(provider, "ipnUrl").value_or("")) {}

// A missing "error" becomes 0 here, so from the parsed object alone it cannot be told from a reply
// that reported 0.
PaymentProvider::PaymentProvider(const JSON& reply)
    : error(integerField(reply, "error").value_or(0)),
      errorDescription(stringField(reply, "errorDescription").value_or("")),
      responseID(stringField(reply, "responseID").value_or("")) {
  auto list = reply.is_object() ? reply.find("paymentProviders") : reply.end();
  if (!reply.is_object() || list == reply.end() || !list->is_array()) return;
  // All entries are checked before the first one is added. With two objects followed by a number
  // the list stays empty; a single loop would have left two providers in it.
  for (const auto& provider : *list)
    if (!provider.is_object()) return;
  for (const auto& provider : *list) paymentProviders.emplace_back(provider);
}

std::shared_ptr<Payment> Payment::shared() {
  return Environment::current().shared<Payment>([] { return std::make_shared<Payment>(); });
}

void Payment::getPaymentProviders(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                  Completion<PaymentProvider> completion) {
  // Queued before the request goes out, so even a very quick reply queues its hide after this
  // show. With a null `from` the request is still sent, and the steps on the screen fall away
  // because the weak pointer is empty.
  if (from) onScreen(from, [](UIViewController& shown) { showSpinner(shown); });
  Screen screen = from;
  send(kProvidersPath, serviceBody(JSON{{"requestID", std::move(requestID)}}),
       Completion<ServiceOutcome>("Payment.getPaymentProviders",
                                  [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                    // Handled before `received`, so an unsent request only hides
                                    // the spinner and shows no failure message. The other three
                                    // operations begin their handlers the same way.
                                    if (outcome.kind == ServiceOutcome::Kind::notSent) {
                                      hideSpinnerOn(screen);
                                      return completion.abandon("the providers request was not sent");
                                    }
                                    // The flag selects `showServerFailure` for a transport
                                    // failure; the other operations pass false and get the toast.
                                    auto reply = received(outcome, screen, /*providers=*/true);
                                    if (!reply) return completion.abandon("no providers reply object");
                                    PaymentProvider providers(*reply);
                                    // "error" is not looked at here: a reply with code 3210 and no
                                    // providers gets this toast and still completes, so the caller
                                    // has to check `error` itself. The toast is only queued for
                                    // main, while the completion runs at once on the session's
                                    // queue.
                                    if (providers.paymentProviders.empty())
                                      toastOn(screen, localizedText("result.order.payment.failure.cannot.pair"));
                                    completion(std::move(providers));
                                  }));
}

void Payment::checkout(const std::shared_ptr<UIViewController>& from, std::string orderUUID,
                       std::string paymentProvider, std::string requestID,
                       Completion<int64_t, std::string, std::string> completion) {
  if (from) onScreen(from, [](UIViewController& shown) { showSpinner(shown); });
  Screen screen = from;
  JSON body = serviceBody(JSON{{"requestID", std::move(requestID)},
                               {"orderUUID", std::move(orderUUID)},
                               {"paymentProvider", std::move(paymentProvider)}});
  send(kCheckoutPath, body,
       Completion<ServiceOutcome>(
           "Payment.checkout", [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
             if (outcome.kind == ServiceOutcome::Kind::notSent) {
               hideSpinnerOn(screen);
               return completion.abandon("the checkout was not sent");
             }
             auto reply = received(outcome, screen, /*providers=*/false);
             if (!reply) return completion.abandon("no checkout reply object");
             hideSpinnerOn(screen);
             auto read = codeAndDescription(*reply);
             if (!read) return completion.abandon("the checkout reply has no code and description");
             auto [code, description] = *read;
             // Success completes directly on the session's queue, unlike the error codes that
             // complete on main, so a caller that touches views must change queues itself.
             if (code == 0) {
               // The payment address is essential and its absence abandons the completion, whereas
               // a missing "responseID" is passed on as an empty text.
               auto url = stringField(*reply, "paymentUrl");
               if (!url) return completion.abandon("the checkout reply has no payment address");
               return completion(0, *url, stringField(*reply, "responseID").value_or(""));
             }
             // Tested before the general error path, which would otherwise toast the description
             // and call the completion while the start screen is being presented.
             if (endsTheSession(code)) {
               presentNewMainController(screen.lock(), description);
               return completion.abandon("the session ended: the start screen");
             }
             // Refused tokens end here as well, because checkout does not test `refusesTheToken`:
             // code 3209 reaches the caller with two empty texts and its description is toasted.
             // No gate opens and the checkout is not repeated by itself.
             completeOnMainAndToast(screen, std::move(completion), description,
                                    [code](auto& done) { done(code, std::string(), std::string()); });
           }));
}

void Payment::getOrders(const std::shared_ptr<UIViewController>& from, Completion<int64_t, JSON> completion) {
  if (from) onScreen(from, [](UIViewController& shown) { showSpinner(shown); });
  Screen screen = from;
  send(kListPath, serviceBody(),
       Completion<ServiceOutcome>(
           "Payment.getOrders", [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
             if (outcome.kind == ServiceOutcome::Kind::notSent) {
               hideSpinnerOn(screen);
               return completion.abandon("the order list was not sent");
             }
             auto reply = received(outcome, screen, /*providers=*/false);
             if (!reply) return completion.abandon("no order list reply object");
             hideSpinnerOn(screen);
             auto read = codeAndDescription(*reply);
             if (!read) return completion.abandon("the order list reply has no code and description");
             auto [code, description] = *read;
             if (code == 0) {
               // A missing or malformed "orders" still counts as success and gives an empty array,
               // so the caller cannot tell it from an owner without orders. The iterator is
               // dereferenced only after both tests have passed.
               auto orders = reply->find("orders");
               return completion(0, orders != reply->end() && orders->is_array() ? *orders : JSON::array());
             }
             // The completion gets the code on main with an empty array, without a toast or a
             // gate, so reacting to the refused token is left to the caller. `held` serves the
             // same purpose as in `completeOnMainAndToast`.
             if (refusesTheToken(code)) {
               auto held = std::make_shared<Completion<int64_t, JSON>>(std::move(completion));
               return DispatchQueue::main().async([held, code] { (*held)(code, JSON::array()); });
             }
             if (endsTheSession(code)) {
               presentNewMainController(screen.lock(), description);
               return completion.abandon("the session ended: the start screen");
             }
             completeOnMainAndToast(screen, std::move(completion), description,
                                    [code](auto& done) { done(code, JSON::array()); });
           }));
}

void Payment::getOrderInfo(const std::shared_ptr<UIViewController>& from, std::string orderUUID,
                           Completion<int64_t, JSON, std::string> completion) {
  if (from) onScreen(from, [](UIViewController& shown) { showSpinner(shown); });
  Screen screen = from;
  send(kInfoPath, serviceBody(JSON{{"orderUUID", std::move(orderUUID)}}),
       Completion<ServiceOutcome>(
           "Payment.getOrderInfo", [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
             if (outcome.kind == ServiceOutcome::Kind::notSent) {
               hideSpinnerOn(screen);
               return completion.abandon("the order information was not sent");
             }
             auto reply = received(outcome, screen, /*providers=*/false);
             if (!reply) return completion.abandon("no order information reply object");
             hideSpinnerOn(screen);
             auto read = codeAndDescription(*reply);
             if (!read) return completion.abandon("the order information reply has no code and description");
             auto [code, description] = *read;
             if (code == 0) {
               // Stricter than the list: without an order object there is nothing to show, so the
               // completion is abandoned instead of receiving an empty value.
               auto order = reply->find("order");
               if (order == reply->end() || !order->is_object())
                 return completion.abandon("the order information reply has no order");
               return completion(0, *order, stringField(*reply, "responseID").value_or(""));
             }
             if (refusesTheToken(code)) {
               // The completion is used up here, on the session's queue, before the gate is
               // queued. The repeated request therefore cannot answer through it; it starts from
               // `loadOrderInfo` on the screen, which has to supply its own.
               completion(code, JSON::object(), std::string());
               // The gate may stay open for a while, so its continuation holds the screen weakly
               // and asks again only if the screen is still there.
               return onScreen(screen, [screen](UIViewController& shown) {
                 reauthOrdersInfo(shown, Completion<>("Payment.retryOrderInfo", [screen] {
                                    if (auto again = screen.lock()) retryOrderInfo(again);
                                  }));
               });
             }
             if (endsTheSession(code)) {
               presentNewMainController(screen.lock(), description);
               return completion.abandon("the session ended: the start screen");
             }
             completeOnMainAndToast(screen, std::move(completion), description,
                                    [code](auto& done) { done(code, JSON::object(), std::string()); });
           }));
}

void retryOrderInfo(const std::shared_ptr<UIViewController>& from) {
  // A null `from` and a screen of another type both cast to null and end here, so callers may pass
  // whatever screen they have.
  auto order = std::dynamic_pointer_cast<OrderInformation>(from);
  if (!order || !order->orderUUID_string) return;
  // Screen and order are checked again on main, since either may have gone after the first check.
  // The UUID is read at that point, so the request is for the order the screen holds then.
  DispatchQueue::main().async([weak = std::weak_ptr<OrderInformation>(order)] {
    auto shown = weak.lock();
    if (shown && shown->orderUUID_string) shown->loadOrderInfo(*shown->orderUUID_string);
  });
}

void afterReauthOrderInfo(bool authorised, const std::shared_ptr<UIViewController>& from) {
  if (!authorised || !from) return;
  auto helper = LoginHelper::shared();
  // Without a valid refresh token a renewal is not attempted and the user goes to the login
  // screen. Otherwise the order is asked for again only from the renewal's completion; an earlier
  // retry would be sent with the old access token.
  if (!helper->isRefreshTokenValid()) return goToLogin(*from, "orders_info");
  std::weak_ptr<UIViewController> weak = from;
  helper->reloginWithRefreshToken(from, "orders_info", Completion<>("Payment.afterReauthOrderInfo", [weak] {
                                    if (auto again = weak.lock()) retryOrderInfo(again);
                                  }));
}
