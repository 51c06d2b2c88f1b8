#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/urlloading/URLAuthenticationChallenge.h"

#include <functional>
#include <memory>
#include <optional>

class URLSession;
class URLSessionTask;
class URLSessionDataTask;
class URLResponse;

enum class URLSessionResponseDisposition { cancel, allow };

using URLSessionChallengeCompletion =
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)>;

/// A session's delegate. Every method has the platform's default, so a subclass overrides only
/// what it handles. All calls arrive on the session's delegate queue, one at a time, in order.
class URLSessionDelegate {
 public:
  virtual ~URLSessionDelegate() = default;

  /// urlSession(_:didReceive:completionHandler:): a server-trust challenge for each new
  /// connection; the handshake waits until `completion` is called (on any thread, once; later
  /// calls are ignored). Default: performDefaultHandling.
  virtual void didReceiveChallenge(URLSession& session, const URLAuthenticationChallenge& challenge,
                                   URLSessionChallengeCompletion completion);
  /// urlSession(_:taskIsWaitingForConnectivity:): once per task that waits for the network.
  virtual void taskIsWaitingForConnectivity(URLSession&, URLSessionTask&) {}
  /// urlSession(_:dataTask:didReceive:completionHandler:), for tasks without a completion handler,
  /// with the first bytes of the body. Default: allow; cancel ends the task with -999.
  virtual void didReceiveResponse(URLSession&, URLSessionDataTask&, const URLResponse&,
                                  std::function<void(URLSessionResponseDisposition)> completion) {
    completion(URLSessionResponseDisposition::allow);
  }
  /// urlSession(_:dataTask:didReceive:), for tasks without a completion handler: the bytes as
  /// they arrive, in pieces.
  virtual void didReceiveData(URLSession&, URLSessionDataTask&, const Data&) {}
  /// urlSession(_:task:didCompleteWithError:), for tasks without a completion handler.
  virtual void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<NSError>&) {}
  /// urlSession(_:didBecomeInvalidWithError:): the last call; the session lets go of its
  /// delegate afterwards.
  virtual void didBecomeInvalidWithError(URLSession&, const std::optional<NSError>&) {}
};

using URLSessionTaskDelegate = URLSessionDelegate;
using URLSessionDataDelegate = URLSessionDelegate;
