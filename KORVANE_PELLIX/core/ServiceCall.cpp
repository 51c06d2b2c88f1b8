/*
 * Carries one service call from its JSON body to a single outcome. callService looks up the
 * endpoint, builds the request, has ServiceAuth sign it and sends it on the caller's session or on
 * one made with ServiceTrust's delegate. A failure before sending goes through notSent, and a
 * finished task goes through parse. Both end in the same shared completion, so each path through
 * the code must call it once and then stop.
 */
#include "KORVANE_PELLIX/core/ServiceCall.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ver2.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"

#include <utility>

ServiceAuth ServiceAuth::accessToken(std::string accessToken, std::string clusterName) {
  ServiceAuth auth(Variant::accessToken);
  auth.first_ = std::move(accessToken);
  auth.second_ = std::move(clusterName);
  return auth;
}

ServiceAuth ServiceAuth::bearerToken(std::string token) {
  ServiceAuth auth(Variant::bearerToken);
  auth.first_ = std::move(token);
  return auth;
}

ServiceAuth ServiceAuth::basicToken(std::string token) {
  ServiceAuth auth(Variant::basicToken);
  auth.first_ = std::move(token);
  return auth;
}

ServiceAuth ServiceAuth::userCredentials(std::string username, std::string password) {
  ServiceAuth auth(Variant::userCredentials);
  auth.first_ = std::move(username);
  auth.second_ = std::move(password);
  return auth;
}

ServiceAuth ServiceAuth::clientUUID(std::optional<std::string> clientUUID) {
  ServiceAuth auth(Variant::clientUUID);
  auth.clientUUID_ = std::move(clientUUID);
  return auth;
}

ServiceAuth ServiceAuth::withoutToken(std::optional<bool> addClientUUID) {
  ServiceAuth auth(Variant::withoutToken);
  auth.addClientUUID_ = addClientUUID;
  return auth;
}

std::optional<URLRequest> ServiceAuth::sign(const URLRequest& request) const {
  // Handled before the configuration is read, because this variant needs no keys and so can sign
  // even when no configuration is available.
  if (variant_ == Variant::withoutToken) return ver2::signWithoutToken(request, addClientUUID_);
  auto config = AWSV4Info::shared();
  if (!config) return std::nullopt;
  const std::string& secret = config->kSecret;
  const std::string& access = config->kAccess;
  switch (variant_) {
    case Variant::accessToken: return ver2::signWithAccessToken(request, secret, access, first_, second_);
    case Variant::bearerToken: return ver2::signWithBearerToken(request, secret, access, first_);
    case Variant::basicToken: return ver2::signWithBasicToken(request, secret, access, first_);
    case Variant::userCredentials: return ver2::signWithUserCredentials(request, secret, access, first_, second_);
    case Variant::clientUUID: return ver2::signWithClientUUID(request, secret, access, clientUUID_);
    // Already answered above; listed so that the switch names every variant.
    case Variant::withoutToken: break;
  }
  return std::nullopt;
}

ServiceTrust::ServiceTrust(bool pinned, std::shared_ptr<PinningSSLDelegate> client)
    : pinned_(pinned), client_(std::move(client)) {}

ServiceTrust ServiceTrust::pinned(std::shared_ptr<PinningSSLDelegate> client) {
  return ServiceTrust(true, std::move(client));
}

ServiceTrust ServiceTrust::platformDefault() { return ServiceTrust(false, nullptr); }

std::shared_ptr<URLSessionDelegate> ServiceTrust::sessionDelegate() const {
  if (!pinned_) return nullptr;
  // A supplied client is handed out itself, so the session and the caller share one object.
  if (client_) return client_;
  return std::make_shared<PinningSSLDelegate>();
}

JSON serviceBody(JSON members, RequestIDForm form) {
  JSON body = JSON::object();
  // The blank form only puts a space in front: "-17.0-" becomes " -17.0-".
  body["requestID"] = (form == RequestIDForm::leadingBlank ? " " : "") + requestIdentifier();
  body["lang"] = currentLanguageCode();
  // Members that are not an object, such as null or an array, are ignored and the body holds just
  // the two usual members.
  if (!members.is_object()) return body;
  // Copied last so that a caller's own "lang" or "requestID" overwrites the one set above.
  for (auto& [key, value] : members.items()) body[key] = std::move(value);
  return body;
}

namespace {

using Held = std::shared_ptr<Completion<ServiceOutcome>>;

void answerOnMain(Held completion, ServiceOutcome outcome) {
  // The outcome sits behind a shared pointer so that copies of the block share it instead of
  // duplicating the reply. It is moved out when the block runs, so the block may run only once.
  auto held = std::make_shared<ServiceOutcome>(std::move(outcome));
  DispatchQueue::main().async([completion, held] { (*completion)(std::move(*held)); });
}

// Logs the reason and reports it asynchronously, so a caller never sees its completion run inside
// callService itself. The path is copied because the view may not outlive this call.
void notSent(std::string_view path, std::string reason, Held completion) {
  log("callService " + std::string(path) + ": not sent, " + reason, LogLevel::error);
  ServiceOutcome outcome;
  outcome.kind = ServiceOutcome::Kind::notSent;
  outcome.path = std::string(path);
  outcome.notSentReason = std::move(reason);
  answerOnMain(std::move(completion), std::move(outcome));
}

ServiceOutcome parse(std::string path, std::optional<Data> data, const std::shared_ptr<URLResponse>& response,
                     std::optional<NSError> error) {
  ServiceOutcome outcome;
  outcome.path = std::move(path);
  auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
  // A reply cut short comes with its response and an error: it counts as failed, not as replied.
  outcome.kind = response && !error ? ServiceOutcome::Kind::replied : ServiceOutcome::Kind::transportFailed;
  // Filled in even when the transfer failed: a reply cut short after a 200 is transportFailed with
  // httpStatus 200. Without an HTTP response it stays 0.
  if (http) outcome.httpStatus = http->statusCode();
  outcome.transportError = std::move(error);
  if (data) {
    // A body that is not a JSON object, such as an HTML page or an array, leaves reply and error
    // unset. The outcome can then be replied and still not isSuccess, with the raw bytes in data.
    if (auto json = JSONSerialization::jsonObject(*data); json && json->is_object()) {
      outcome.error = integerField(*json, "error");
      outcome.errorDescription = stringField(*json, "errorDescription");
      outcome.reply = std::move(json);
    }
  }
  // Moved only now, since the parsing above still reads the bytes.
  outcome.data = std::move(data);
  return outcome;
}

}  // namespace

void callService(std::string_view path, const JSON& body, const ServiceAuth& auth, const ServiceTrust& trust,
                 Completion<ServiceOutcome> completion, const ServiceSession& session) {
  // Shared because either an early return below or the task's block will need it, and the block
  // may outlive this call.
  auto held = std::make_shared<Completion<ServiceOutcome>>(std::move(completion));
  auto url = apiEndpoints().url(path);
  if (!url) return notSent(path, "no endpoint for the path", std::move(held));
  auto request = ver2::jsonRequest(*url, body, session.requestTimeout);
  if (!request) return notSent(path, "the body cannot be written as JSON", std::move(held));
  auto signedRequest = auth.sign(*request);
  if (!signedRequest) return notSent(path, "the request cannot be signed", std::move(held));

  auto urlSession = session.session;
  const bool ownSession = !urlSession;
  // The session time-outs, connectivity and `trust` are used only for a session made here. On a
  // caller's session its own configuration and delegate decide them, while requestTimeout and
  // callback still apply.
  if (ownSession) {
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration();
    configuration.timeoutIntervalForRequest = session.timeoutIntervalForRequest;
    configuration.timeoutIntervalForResource = session.timeoutIntervalForResource;
    configuration.waitsForConnectivity = session.waitsForConnectivity;
    urlSession = URLSession::make(std::move(configuration), trust.sessionDelegate());
  }
  const bool onSessionQueue = session.callback == ServiceSession::Callback::sessionQueue;
  auto task = urlSession->dataTask(
      std::move(*signedRequest),
      [held, onSessionQueue, path = std::string(path)](std::optional<Data> data, std::shared_ptr<URLResponse> response,
                                                       std::optional<NSError> error) {
        auto outcome = parse(path, std::move(data), response, std::move(error));
        if (onSessionQueue) return (*held)(std::move(outcome));
        answerOnMain(held, std::move(outcome));
      });
  // Tasks are created suspended; without this nothing is sent and the completion never runs.
  task->resume();
  // The session holds its delegate (often the client) until it is invalidated: a session made
  // for this call lets go as soon as its one task ends.
  if (ownSession) urlSession->finishTasksAndInvalidate();
}
