/*
 * Builds POST requests from JSON and turns a request into a signed copy. The public signing
 * variants differ in the token or identifier header they add and in where the keys come from; they
 * all end in sign(), directly or through another variant. There one header list is collected,
 * checked, signed and then written to the copy, so what is signed and what is sent stay the same.
 * A header that is to be covered by the signature has to join that list before the signature is
 * computed. Failure is an empty optional throughout.
 */
#include "KORVANE_PELLIX/core/ver2.h"

#include "KORVANE_PELLIX/core/AWSSignatureV4.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

struct UserAgentTag {};

// A control character other than a tab would end the header early on the wire (NUL) or start
// another (CR, LF); DEL has no place in a header either.
bool holdsControlCharacter(std::string_view value) {
  for (char c : value) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, count as below 0x20 and
    // be refused; the cast prevents that.
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return true;
  }
  return false;
}

void logRefusal(std::string_view what) {
  log("KORVANE_PELLIX/ver2-sign-" + std::string(what) + " holds a control character: the request is not signed",
      LogLevel::error);
}

}  // namespace

std::optional<URLRequest> ver2::jsonRequest(const URL& url, const JSON& body, TimeInterval timeout) {
  auto data = JSONSerialization::data(body, JSONSerialization::WritingOptions::withoutEscapingSlashes);
  if (!data) return std::nullopt;
  URLRequest request(url, URLRequest::CachePolicy::useProtocolCachePolicy, timeout);
  // "Content-Type" is not set here: sign() adds it to the headers it signs.
  request.setHTTPMethod("POST");
  request.setHTTPBody(std::move(*data));
  return request;
}

// Every signature needs one: written by hand, as a date formatter costs more than the signature.
std::string ver2::amzDate(Date date) {
  // Rounds towards the past before 1970 too: -0.5 becomes -1, the last second of 1969, where a
  // plain cast would give 0.
  const double seconds = std::floor(date.timeIntervalSince1970());
  // Tested before the cast, as converting a double that time_t cannot hold is undefined behaviour.
  if (!std::isfinite(seconds) || std::abs(seconds) > 1e15) return {};
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!gmtime_r(&time, &parts)) return {};
  char text[72];  // room for any year the type holds
  // tm_year counts from 1900 and tm_mon from 0, hence the additions: second 0 gives
  // "19700101T000000Z".
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string ver2::userAgent() {
  return processValue<UserAgentTag, std::string>([] {
    auto version = Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A bundle without a version still gives a usable text, with nothing between the slash and the
    // space: "App/ (iOS 17.0)".
    return CFBundleName() + "/" + (version ? version->string().value_or("") : std::string()) + " (iOS " +
           Environment::current().device().systemVersion + ")";
  });
}

std::optional<URLRequest> ver2::sign(const URLRequest& request, std::string_view secretKey, std::string_view accessKey,
                                     std::vector<std::pair<std::string, std::string>> variantHeaders) {
  auto config = AWSV4Info::shared();
  const auto& url = request.url();
  const auto& body = request.httpBody();
  if (!config || !url || !url->host() || url->host()->empty() || !body || secretKey.empty() || accessKey.empty())
    return std::nullopt;
  // A view, not a copy: the body has to stay alive until the signature is computed.
  std::string_view bodyText(reinterpret_cast<const char*>(body->data()), body->size());
  if (!isValidUTF8(bodyText)) return std::nullopt;

  std::string host = config->host;
  // A configured host wins over the one in the URL. Otherwise the port is added when the URL names
  // one: host "api" with port 8443 gives "api:8443", without a port just "api".
  if (host.empty()) host = *url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "");
  // The date is taken once, so the signed and the sent "X-Amz-Date" cannot differ by a second.
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "application/json"}, {"host", host},
      {"User-Agent", userAgent()},          {"X-Amz-Date", amzDate(Date())},
      {"X-Version-Dorv", config->dorvVer},  {"X-Api-key", config->apiKey}};
  // A variant header must not repeat one of the six names above: both entries would be signed,
  // while setValue below keeps the last.
  for (auto& header : variantHeaders) headers.push_back(std::move(header));
  for (const auto& [name, value] : headers) {
    if (holdsControlCharacter(value)) {
      logRefusal("The value of " + name);
      return std::nullopt;
    }
  }
  // The access key travels in the Authorization header.
  if (holdsControlCharacter(accessKey)) {
    logRefusal("The access key");
    return std::nullopt;
  }

  // The literal "POST" has to match the method set on the copy below; a URL without a query is
  // signed with an empty one.
  sigv4::Request toSign{"POST", url->percentEncodedPath(), url->query().value_or(""), headers, bodyText};
  std::string authorization = sigv4::authorization(toSign, accessKey, secretKey, config->region, config->service);
  if (authorization.empty()) return std::nullopt;

  // Headers the caller had already set stay on the copy, but unless their names are in the list
  // the signature does not cover them. The caller's own request is unchanged, so it can be signed
  // again later with a new date.
  URLRequest signedRequest = request;
  signedRequest.setHTTPMethod("POST");
  for (const auto& [name, value] : headers) signedRequest.setValue(value, name);
  signedRequest.setValue(authorization, "Authorization");
  return signedRequest;
}

std::optional<URLRequest> ver2::signWithAccessToken(const URLRequest& request, std::string_view secretKey,
                                                    std::string_view accessKey, std::string_view accessToken,
                                                    std::string_view clusterName) {
  std::vector<std::pair<std::string, std::string>> headers = {
      {"X-Amz-Security-Token", "Bearer " + std::string(accessToken)}};
  // An empty name adds no header at all, rather than signing an empty one.
  if (!clusterName.empty()) headers.emplace_back("x-cluster-name", std::string(clusterName));
  return sign(request, secretKey, accessKey, std::move(headers));
}

std::optional<URLRequest> ver2::signWithBearerToken(const URLRequest& request, std::string_view secretKey,
                                                    std::string_view accessKey, std::string_view token) {
  return sign(request, secretKey, accessKey, {{"X-Amz-Security-Token", "Bearer " + std::string(token)}});
}

std::optional<URLRequest> ver2::signWithBasicToken(const URLRequest& request, std::string_view secretKey,
                                                   std::string_view accessKey, std::string_view token) {
  return sign(request, secretKey, accessKey, {{"X-Amz-Security-Token", "Basic " + std::string(token)}});
}

std::optional<URLRequest> ver2::signWithUserCredentials(const URLRequest& request, std::string_view secretKey,
                                                        std::string_view accessKey, std::string_view username,
                                                        std::string_view password) {
  // "USERNAME:" is a fixed prefix: user "ann" with password "pw" gives "USERNAME:ann:pw" before
  // the Base64 step.
  const std::string credentials = "USERNAME:" + std::string(username) + ":" + std::string(password);
  return sign(request, secretKey, accessKey,
              {{"X-Amz-Security-Token", "Basic " + base64EncodedString(dataFromString(credentials))}});
}

std::optional<URLRequest> ver2::signWithClientUUID(const URLRequest& request, std::string_view secretKey,
                                                   std::string_view accessKey, std::optional<std::string> clientUUID) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (clientUUID && !clientUUID->empty()) headers.emplace_back("X-Client-UUID", std::move(*clientUUID));
  return sign(request, secretKey, accessKey, std::move(headers));
}

std::optional<URLRequest> ver2::signWithoutToken(const URLRequest& request, std::optional<bool> addClientUUID) {
  auto config = AWSV4Info::shared();
  if (!config) return std::nullopt;
  std::optional<std::string> clientUUID;
  // A flag that is not given counts as false. If the device has no identifier, the request is
  // still signed, without "X-Client-UUID".
  if (addClientUUID.value_or(false)) clientUUID = Environment::current().device().identifierForVendor;
  return signWithClientUUID(request, config->kSecret, config->kAccess, std::move(clientUUID));
}
