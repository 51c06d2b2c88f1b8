#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// AWS Signature Version 4 (AWS4-HMAC-SHA256), the steps kept apart so each can be checked.
namespace sigv4 {

/// One request as it is signed: `path` is the URI path as sent (already percent-encoded),
/// `query` the query without "?".
struct Request {
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view body;
};

/// Lower-case hex SHA-256.
std::string sha256Hex(std::string_view bytes);

/// The path as the standard signs it for every service but S3: empty, "." and ".." segments
/// resolved (a trailing "/" kept), then each segment URI-encoded, so the "%" of a path sent
/// percent-encoded is encoded once more ("/a%20b" signs as "/a%2520b"). "/" for an empty path.
std::string canonicalURI(std::string_view path);

/// The query with its pairs sorted by name, then value, each part URI-encoded (unreserved
/// characters kept), as the canonical request wants it.
std::string canonicalQuery(std::string_view query);

/// The canonical request over every header of `request`: names lower-cased and sorted, values
/// trimmed with inner runs of blanks folded to one, a repeated header joined by commas in
/// order; then the signed-header list and the body's hash.
std::string canonicalRequest(const Request& request);

/// "host;x-amz-date;..." of `request`'s headers.
std::string signedHeaderList(const Request& request);

/// "yyyyMMdd/region/service/aws4_request".
std::string credentialScope(std::string_view date, std::string_view region, std::string_view service);

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonical);

/// Hex HMAC-SHA256 of `toSign` under the key derived from "AWS4" + secret, date, region, service
/// and "aws4_request".
std::string signature(std::string_view secretKey, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view toSign);

/// The "Authorization" value for `request`, whose "X-Amz-Date" header gives the time; every
/// header of the request is signed. Empty when the request has no "X-Amz-Date".
std::string authorization(const Request& request, std::string_view accessKey, std::string_view secretKey,
                          std::string_view region, std::string_view service);

}  // namespace sigv4
