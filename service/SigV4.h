#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

/// One request as the verifier sees it: the exact bytes and headers that arrived.
struct SigV4Request {
  std::string method;
  std::string path;   // the URI path as sent, already percent-encoded
  std::string query;  // without the '?'
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// "AWS4-HMAC-SHA256 Credential=AK/date/region/service/aws4_request, SignedHeaders=a;b, Signature=hex".
struct SigV4Authorization {
  std::string accessKey;
  std::string date;  // yyyyMMdd
  std::string region;
  std::string service;
  std::vector<std::string> signedHeaders;  // lower case, as listed
  std::string signature;                   // lower-case hex
  std::string scope() const { return date + "/" + region + "/" + service + "/aws4_request"; }
};

/// Nothing when the header is not of the form above (also on a terminator other than aws4_request).
std::optional<SigV4Authorization> parseAuthorization(std::string_view header);

/// Lower-case hex, two digits a byte.
std::string hex(const unsigned char* bytes, size_t length);
/// Lower-case hex SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

/// The canonical request over the signed headers (values trimmed, inner runs of blanks folded,
/// repeated headers joined by commas in arrival order) and the hash of the body bytes as sent.
/// The path is the standard's for every service but S3 (dot and empty segments resolved, each
/// segment encoded again); query names and values are encoded once, whatever the client sent.
std::string canonicalRequest(const SigV4Request& request, const std::vector<std::string>& signedHeaders);

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonical);

/// Hex HMAC-SHA256 signature of `stringToSign` under the key derived from the secret.
std::string signature(std::string_view secretKey, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view stringToSign);

/// A complete Authorization value for the request, signing the headers named (lower case).
/// Tests and the demo use it to build requests that pass; the verifier never calls it.
std::string authorizationFor(const SigV4Request& request, std::string_view accessKey, std::string_view secretKey,
                             std::string_view region, std::string_view service,
                             const std::vector<std::string>& signedHeaders);

bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace standin
