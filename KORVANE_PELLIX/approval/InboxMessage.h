#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSONFwd.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class UIViewController;
struct ServiceOutcome;

/// The inbox's client: the owner's messages ("/messages/list") and pending requests
/// ("/requests/list"), each posted with exactly "requestID" (a blank, then the request
/// identifier) and "lang", with the owner's access token, on a pinned session of its own
/// (60-second time-outs, waiting for connectivity) whose delegate it is. A call goes only when
/// the network is reachable at that moment; otherwise nothing is sent and no answer comes.
///
/// The service's codes are routed here: 3000 and 3208 to 3210 enter the list's
/// re-authentication gate on the main queue, 3211 to 3213 end the activation with the service's
/// text, any other code but 0 is toasted ("errorDescription", empty when absent). A reply that
/// is no JSON object gets nothing. `from` is held weakly and touched on the main queue only.
class InboxMessage : public PinningSSLDelegate, public std::enable_shared_from_this<InboxMessage> {
 public:
  static std::shared_ptr<InboxMessage> shared();
  InboxMessage();
  virtual ~InboxMessage() = default;

  using Answer = Completion<bool, JSON>;

  /// The service base followed by "/messages/list", fixed when the client is made.
  const std::string message_url;

  /// Shows no spinner. The completion runs on the session's queue before the codes are routed:
  /// (true, reply) for every reply that is an object, (false, {}) after a failed transfer,
  /// which also hides the spinner of `from` and shows the server-failure toast.
  virtual void fetchMessageList(const std::shared_ptr<UIViewController>& from, Answer completion);
  /// Shows the spinner on `from` first. The completion runs on the main queue, after the
  /// spinner's hide, and only for "error" 0; every other outcome abandons it.
  virtual void fetchRequestList(const std::shared_ptr<UIViewController>& from, Answer completion);

 private:
  /// The reply's own handling, on the session's queue, for every call that was sent; a failed
  /// transfer has already hidden the spinner and shown the server failure.
  using ReplyHandler = std::function<void(InboxMessage&, std::weak_ptr<UIViewController>, Answer, ServiceOutcome)>;
  /// Posts the lists' body to `path` when the network is reachable now.
  void post(std::string_view path, std::weak_ptr<UIViewController> from, Answer completion, ReplyHandler handle);
  void routeCode(std::weak_ptr<UIViewController> from, const ServiceOutcome& outcome, bool requestList);
};

/// The retries of the inbox's gates: the same call for `from` with a completion that does
/// nothing, so its spinner, toasts and codes still show, and its reply reaches no list.
void retryInboxMessageList(const std::shared_ptr<UIViewController>& from);
void retryInboxRequestList(const std::shared_ptr<UIViewController>& from);
