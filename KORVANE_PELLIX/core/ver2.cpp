#include "KORVANE_PELLIX/core/ver2.h"

#include "KORVANE_PELLIX/core/AWSSignatureV4.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"

namespace {

bool holdsLineBreak(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::optional<URLRequest> ver2::jsonRequest(const URL& url, const JSON& body, TimeInterval timeout) {
  auto data = JSONSerialization::data(body, JSONSerialization::WritingOptions::withoutEscapingSlashes);
  if (!data) return std::nullopt;
  URLRequest request(url, URLRequest::CachePolicy::useProtocolCachePolicy, timeout);
  request.setHTTPMethod("POST");
  request.setHTTPBody(std::move(*data));
  return request;
}

std::string ver2::amzDate(Date date) { return utcString(date, "yyyyMMdd'T'HHmmss'Z'"); }

std::string ver2::userAgent() {
  auto version = Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
  return CFBundleName() + "/" + (version ? version->string().value_or("") : std::string()) + " (iOS " +
         Environment::current().device().systemVersion + ")";
}

std::optional<URLRequest> ver2::sign(const URLRequest& request, std::string_view secretKey, std::string_view accessKey,
                                     std::vector<std::pair<std::string, std::string>> variantHeaders) {
  auto config = AWSV4Info::shared();
  const auto& url = request.url();
  const auto& body = request.httpBody();
  if (!config || !url || !url->host() || url->host()->empty() || !body || secretKey.empty() || accessKey.empty())
    return std::nullopt;
  std::string_view bodyText(reinterpret_cast<const char*>(body->data()), body->size());
  if (!isValidUTF8(bodyText)) return std::nullopt;

  std::string host = config->host;
  if (host.empty()) host = *url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "");
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "application/json"}, {"host", host},
      {"User-Agent", userAgent()},          {"X-Amz-Date", amzDate(Date())},
      {"X-Version-Dorv", config->dorvVer},  {"X-Api-key", config->apiKey}};
  for (auto& header : variantHeaders) headers.push_back(std::move(header));
  for (const auto& [name, value] : headers)
    if (holdsLineBreak(value)) return std::nullopt;  // one header cannot smuggle another

  sigv4::Request toSign{"POST", url->percentEncodedPath(), url->query().value_or(""), headers, bodyText};
  std::string authorization = sigv4::authorization(toSign, accessKey, secretKey, config->region, config->service);
  if (authorization.empty()) return std::nullopt;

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
  if (addClientUUID.value_or(false)) clientUUID = Environment::current().device().identifierForVendor;
  return signWithClientUUID(request, config->kSecret, config->kAccess, std::move(clientUUID));
}
