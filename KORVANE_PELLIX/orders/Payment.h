#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UIViewController;

/// One payment provider of "/systems/getPaymentProviders"; a member absent or not a text is "".
class ProviderItem {
 public:
  explicit ProviderItem(const JSON& provider);
  std::string code;
  std::string name;
  std::string image;
  std::string imageUrl;
  std::string returnUrl;
  std::string ipnUrl;
};

/// The reply of "/systems/getPaymentProviders". "paymentProviders" that is not an array of
/// objects gives no provider at all.
class PaymentProvider {
 public:
  explicit PaymentProvider(const JSON& reply);
  int64_t error = 0;
  std::string errorDescription;
  std::string responseID;
  std::vector<ProviderItem> paymentProviders;
};

/// The order side of the service: the payment providers for an order, the checkout that gives
/// the payment page, the owner's orders and one order. Each operation shows the spinner on the
/// screen that asked, hides it when the reply comes, and toasts transport failures and most
/// service errors on that screen itself; the completions see only what is left (below). A call
/// that was not sent, a reply without data or that is no JSON object, and a reply without an
/// integer "error" and a text "errorDescription" (checkout, list, information) complete nothing.
/// The sessions are pinned with this client as their delegate. Any thread.
class Payment : public PinningSSLDelegate {
 public:
  static std::shared_ptr<Payment> shared();

  /// "requestID" is `requestID`. Completes on the session's queue with every parsed reply,
  /// whatever its "error"; an empty provider list is toasted first.
  virtual void getPaymentProviders(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                   Completion<PaymentProvider> completion);
  /// (0, payment URL, responseID) on the session's queue; another code (3000 and 3208-3210 too)
  /// with empty texts on main, toasted; 3211-3213 the start screen and no completion; 0 without
  /// a text "paymentUrl" nothing.
  virtual void checkout(const std::shared_ptr<UIViewController>& from, std::string orderUUID,
                        std::string paymentProvider, std::string requestID,
                        Completion<int64_t, std::string, std::string> completion);
  /// (0, "orders") on the session's queue ("orders" not an array: none); 3000 and 3208-3210 on
  /// main, not toasted; another code on main, toasted; 3211-3213 the start screen only.
  virtual void getOrders(const std::shared_ptr<UIViewController>& from, Completion<int64_t, JSON> completion);
  /// (0, "order", responseID) on the session's queue; 3000 and 3208-3210 there too with empty
  /// values, then the "orders_info" gate on main; another code on main, toasted; 3211-3213 the
  /// start screen only; 0 without an object "order" nothing.
  virtual void getOrderInfo(const std::shared_ptr<UIViewController>& from, std::string orderUUID,
                            Completion<int64_t, JSON, std::string> completion);
};

/// The order information asked again on `from` when it is an order screen with an order.
void retryOrderInfo(const std::shared_ptr<UIViewController>& from);
/// The continuation of "orders_info" after a lock screen: a renewal, then `retryOrderInfo`, or
/// the login screen. The gate renews by itself and never calls it.
void afterReauthOrderInfo(bool authorised, const std::shared_ptr<UIViewController>& from);
