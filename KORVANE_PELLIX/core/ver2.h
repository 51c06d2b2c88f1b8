#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/JSONFwd.h"
#include "platform/foundation/URL.h"
#include "platform/urlloading/URLRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The request builder and AWS Signature Version 4 signer of every service call.
///
/// Each variant takes a request whose URL and JSON body are set and gives a signed copy with the
/// method "POST" and the headers "Content-Type" ("application/json"), "host", "User-Agent",
/// "X-Amz-Date", "X-Version-Dorv", "X-Api-key", the variant's own, and last "Authorization" over
/// all of them and the body. It gives nothing, and the caller then sends nothing, when the URL,
/// its host, the body or the keys are missing, the body is not UTF-8, a header value or the access
/// key holds a control character other than a tab (logged at ERROR, without the value), or the
/// configuration cannot be read. Signed headers are never logged: the Basic forms carry passwords.
/// The canonical URI is the standard one (segments resolved and encoded again), so any verifier
/// that follows the standard accepts the signature.
class ver2 {
 public:
  /// A POST of `body` to `url`, written without escaping "/" (nothing escapes it back later, so a
  /// typed quote stays inside its text); nothing when the body cannot be written.
  [[nodiscard]] static std::optional<URLRequest> jsonRequest(const URL& url, const JSON& body,
                                                             TimeInterval timeout = URLRequest::defaultTimeoutInterval);

  /// "X-Amz-Security-Token" = "Bearer " + accessToken, and "x-cluster-name" when the name is not
  /// empty.
  [[nodiscard]] static std::optional<URLRequest> signWithAccessToken(const URLRequest& request,
                                                                     std::string_view secretKey,
                                                                     std::string_view accessKey,
                                                                     std::string_view accessToken,
                                                                     std::string_view clusterName);
  /// "X-Amz-Security-Token" = "Bearer " + token.
  [[nodiscard]] static std::optional<URLRequest> signWithBearerToken(const URLRequest& request,
                                                                     std::string_view secretKey,
                                                                     std::string_view accessKey,
                                                                     std::string_view token);
  /// "X-Amz-Security-Token" = "Basic " + token (the caller's Base64).
  [[nodiscard]] static std::optional<URLRequest> signWithBasicToken(const URLRequest& request,
                                                                    std::string_view secretKey,
                                                                    std::string_view accessKey, std::string_view token);
  /// "X-Amz-Security-Token" = "Basic " + Base64 of "USERNAME:" + username + ":" + password.
  [[nodiscard]] static std::optional<URLRequest> signWithUserCredentials(const URLRequest& request,
                                                                         std::string_view secretKey,
                                                                         std::string_view accessKey,
                                                                         std::string_view username,
                                                                         std::string_view password);
  /// No security token; "X-Client-UUID" only when an identifier is given.
  [[nodiscard]] static std::optional<URLRequest> signWithClientUUID(const URLRequest& request,
                                                                    std::string_view secretKey,
                                                                    std::string_view accessKey,
                                                                    std::optional<std::string> clientUUID);
  /// No security token, the configuration's own keys; "X-Client-UUID" = the vendor identifier
  /// only when `addClientUUID` is true.
  [[nodiscard]] static std::optional<URLRequest> signWithoutToken(const URLRequest& request,
                                                                  std::optional<bool> addClientUUID = std::nullopt);

  /// "yyyyMMdd'T'HHmmss'Z'" of `date`, in UTC; "" for a date that has none.
  static std::string amzDate(Date date);
  /// CFBundleName + "/" + short version + " (iOS " + system version + ")", made once per process.
  static std::string userAgent();

 private:
  static std::optional<URLRequest> sign(const URLRequest& request, std::string_view secretKey,
                                        std::string_view accessKey,
                                        std::vector<std::pair<std::string, std::string>> variantHeaders);
};
