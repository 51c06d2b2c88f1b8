#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NSError.h"
#include "platform/urlloading/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PinningSSLDelegate;
class URLSession;
class URLSessionDelegate;

/// How a service call is signed: one of `ver2`'s six variants with its own arguments, always
/// under the configuration's access and secret keys.
class ServiceAuth {
 public:
  /// `ver2::signWithAccessToken`: "Bearer " + the access token, and "x-cluster-name" when given.
  static ServiceAuth accessToken(std::string accessToken, std::string clusterName = {});
  /// `ver2::signWithBearerToken`: "Bearer " + `token` (the refresh token, for a re-login).
  static ServiceAuth bearerToken(std::string token);
  /// `ver2::signWithBasicToken`: "Basic " + `token`, already Base64.
  static ServiceAuth basicToken(std::string token);
  /// `ver2::signWithUserCredentials`: "Basic " + Base64 of "USERNAME:" + user + ":" + password.
  static ServiceAuth userCredentials(std::string username, std::string password);
  /// `ver2::signWithClientUUID`: no token; "X-Client-UUID" when an identifier is given.
  static ServiceAuth clientUUID(std::optional<std::string> clientUUID);
  /// `ver2::signWithoutToken`: no token; the vendor identifier as "X-Client-UUID" when asked.
  static ServiceAuth withoutToken(std::optional<bool> addClientUUID = std::nullopt);

  /// The signed copy of `request`, or nothing when `ver2` refuses it (then nothing is sent).
  [[nodiscard]] std::optional<URLRequest> sign(const URLRequest& request) const;

 private:
  enum class Variant { accessToken, bearerToken, basicToken, userCredentials, clientUUID, withoutToken };
  explicit ServiceAuth(Variant variant) : variant_(variant) {}
  Variant variant_;
  std::string first_;   // the token, or the user name
  std::string second_;  // the cluster name, or the password
  std::optional<std::string> clientUUID_;
  std::optional<bool> addClientUUID_;
};

/// Whose certificates a call trusts.
class ServiceTrust {
 public:
  /// Only chains ending at a certificate of the bundle's "certificates" folder. `client` answers
  /// the challenges as the session's delegate, as a client that is its own session delegate
  /// does; without one the call makes a plain `PinningSSLDelegate` of its own.
  static ServiceTrust pinned(std::shared_ptr<PinningSSLDelegate> client = nullptr);
  /// The platform's trust store: a session without a delegate.
  static ServiceTrust platformDefault();

  bool isPinned() const { return pinned_; }
  /// The delegate the session gets: the client, a fresh pinning delegate, or none.
  std::shared_ptr<URLSessionDelegate> sessionDelegate() const;

 private:
  ServiceTrust(bool pinned, std::shared_ptr<PinningSSLDelegate> client);
  bool pinned_;
  std::shared_ptr<PinningSSLDelegate> client_;
};

/// The session a call goes out on, as the calling client's code names it. The defaults are
/// what most clients use: a new session per call that waits for connectivity, 60-second request
/// and resource time-outs, the completion on the main queue.
struct ServiceSession {
  TimeInterval timeoutIntervalForRequest = 60;
  TimeInterval timeoutIntervalForResource = 60;
  bool waitsForConnectivity = true;
  /// The request's own time-out, which replaces the session's request time-out.
  TimeInterval requestTimeout = URLRequest::defaultTimeoutInterval;
  /// A session of the caller's to send on; it is left as it is (its owner invalidates it). None:
  /// a session made for this call alone, invalidated as soon as its task ends.
  std::shared_ptr<URLSession> session;
  /// Where the completion runs: the main queue, or the session's delegate queue where a client
  /// hands its reply on from there.
  enum class Callback { main, sessionQueue };
  Callback callback = Callback::main;

  /// A session made for the call alone that waits for connectivity and calls back on its own
  /// queue: `sessionSeconds` for its request and resource time-outs, `requestSeconds` for the
  /// request's own.
  static ServiceSession onSessionQueue(TimeInterval sessionSeconds = 60,
                                       TimeInterval requestSeconds = URLRequest::defaultTimeoutInterval) {
    ServiceSession made;
    made.timeoutIntervalForRequest = sessionSeconds;
    made.timeoutIntervalForResource = sessionSeconds;
    made.requestTimeout = requestSeconds;
    made.callback = Callback::sessionQueue;
    return made;
  }
};

/// The one outcome of a service call. The reply is parsed once: its bytes as they came, the HTTP
/// status, the body when it is a JSON object, "error" when it is an integer (a Boolean or a text
/// is not) and "errorDescription" when it is a text.
struct ServiceOutcome {
  enum class Kind {
    replied,          // a response came, whatever its status and body
    transportFailed,  // no response: `transportError` says why (time-out, refused trust...)
    notSent,          // nothing left the device: no URL for the path, or the request would not sign
  };
  Kind kind = Kind::notSent;
  std::string path;
  std::optional<Data> data;
  int httpStatus = 0;  // 0 without a response
  std::optional<JSON> reply;
  std::optional<int64_t> error;
  std::optional<std::string> errorDescription;
  std::optional<NSError> transportError;
  std::string notSentReason;

  /// A reply whose "error" is the integer 0.
  bool isSuccess() const { return error == 0; }
  bool replied() const { return kind == Kind::replied; }
};

/// Whether the usual members lead the body: "requestID" as `requestIdentifier()` or with a blank
/// in front, as some calls send it.
enum class RequestIDForm { plain, leadingBlank };

/// `members` after "requestID" (`requestIdentifier()`) and "lang" (`currentLanguageCode()`),
/// which most calls send; a member `members` already holds keeps its value.
JSON serviceBody(JSON members = JSON::object(), RequestIDForm form = RequestIDForm::plain);

/// Sends `body` exactly as given, as a signed JSON POST, to the endpoint-table entry of `path`,
/// on the session `session` names, trusting what `trust` names. `completion` runs exactly once:
/// on the main queue (or on the session's queue when `session.callback` says so; a call that was
/// not sent always answers on the main queue, on a later turn). Any thread.
void callService(std::string_view path, const JSON& body, const ServiceAuth& auth, const ServiceTrust& trust,
                 Completion<ServiceOutcome> completion, const ServiceSession& session = {});
