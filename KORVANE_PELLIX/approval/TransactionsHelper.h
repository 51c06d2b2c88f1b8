#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIViewController;

/// The client of the approval screen: a request's details, its confirmation, its refusal and
/// the authorize-key signature a confirmation may ask for. It keeps no state; every call opens
/// its own pinned session (with the client as its delegate) and posts with the owner's access
/// token, a 60-second request time-out and waiting for connectivity.
///
/// The replies are not read here: a completion gets the reply's bytes as they came, on the
/// session's queue, whatever the HTTP status (the spinner's hide is queued on the main queue
/// first). A transfer that fails hides the spinner of `from`, shows the server-failure toast
/// there and logs an ERROR line, then the completion gets nothing. Where nothing is sent the
/// completion is abandoned with the reason. `from` is held weakly and touched on the main queue
/// only. Call from the main thread.
class TransactionsHelper : public PinningSSLDelegate, public std::enable_shared_from_this<TransactionsHelper> {
 public:
  static std::shared_ptr<TransactionsHelper> shared();
  virtual ~TransactionsHelper() = default;

  using ReplyCompletion = Completion<std::optional<Data>>;

  /// "/requests/info" for `transactionID` (60-second session), "x-cluster-name" when
  /// `clusterName` is not empty; the spinner on `from`.
  virtual void getRequestInfo(const std::shared_ptr<UIViewController>& from, std::string transactionID,
                              std::string clusterName, ReplyCompletion completion);
  /// "/credentials/sendAuthorizeKeySignature" (120-second session, no cluster) with the
  /// signature over a 3243 reply's "authorizeKeyData" and its "responseID" as "requestID", as
  /// given. The spinner on `from`; without a current one-time code nothing is sent and the
  /// spinner is left to its own time-out.
  virtual void sendAuthorizeKeySignature(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                         std::string authorizeKeySignature, ReplyCompletion completion);
  /// "/requests/confirm" with `body` as the screen built it (120-second session), on a later
  /// main-queue turn: offline, only the no-internet toast on `from` and nothing is sent.
  virtual void confirmRequest(const std::shared_ptr<UIViewController>& from, JSON body, std::string clusterName,
                              ReplyCompletion completion);
  /// "/requests/cancel" for `transactionID` (60-second session), "denyReason" "Not accept this
  /// transaction"; the spinner on `from`.
  virtual void cancelRequest(const std::shared_ptr<UIViewController>& from, std::string transactionID,
                             std::string clusterName, ReplyCompletion completion);

 private:
  void send(std::string_view path, const JSON& body, std::string clusterName, TimeInterval sessionTimeout,
            std::weak_ptr<UIViewController> from, ReplyCompletion completion);
};
