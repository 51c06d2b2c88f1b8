/*
 * Builds the Authorization header value for AWS Signature Version 4. The request is rewritten as
 * one canonical text, the hash of that text goes into the string to sign, and a key derived from
 * the secret through chained HMACs signs that string. authorization() runs the whole path, while
 * the other public functions expose its stages. Every header in the request is signed, so headers,
 * path, query and body must be final before the call. No state is kept between calls.
 */
#include "KORVANE_PELLIX/core/AWSSignatureV4.h"

#include "platform/commoncrypto/CommonDigest.h"
#include "platform/commoncrypto/CommonHMAC.h"

#include <algorithm>

namespace sigv4 {
namespace {

// Digests are written in lower-case hex and percent escapes in upper case. The service compares
// signatures over the exact text, so the two tables are not interchangeable.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Folds ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void appendTrimFolded(std::string& out, std::string_view value) {
  bool blank = false;
  bool any = false;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A blank is only remembered here and written before the next visible character. Leading
      // blanks are ignored because nothing has been written yet, and trailing ones are never
      // written: "  a   b " becomes "a b".
      blank = any;
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    any = true;
    out.push_back(c);
  }
}

std::string hmac(std::string_view key, std::string_view data) {
  // Sized up front because CCHmac writes the whole digest into the buffer. The result is raw
  // bytes, as the next step of the key chain needs, not hex.
  std::string mac(CC_SHA256_DIGEST_LENGTH, '\0');
  CCHmac(kCCHmacAlgSHA256, key.data(), key.size(), data.data(), data.size(), mac.data());
  return mac;
}

std::string hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the unsigned cast, a byte from 0x80 up could be negative and index outside the
    // table.
    auto byte = static_cast<unsigned char>(c);
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
  }
  return out;
}

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Works byte by byte, so a two-byte UTF-8 character gives two escapes. A '/' is escaped as well,
// which is why the path is split into segments before it gets here.
void appendEncoded(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    if (unreserved(c)) {
      out.push_back(c);
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += {'%', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]};
    }
  }
}

// A query part: what it already encoded is decoded first, so it is encoded the one canonical
// way (a query, unlike the path, is not encoded twice).
std::string queryEncode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded: "%7e" ends as "~", while "100%" keeps its
    // sign and ends as "100%25". A '+' is not read as a space and becomes "%2B".
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  std::string out;
  out.reserve(decoded.size());
  appendEncoded(out, decoded);
  return out;
}

struct CanonicalHeaders {
  std::string block;  // "name:value\n" each
  std::string signedList;
};

// Lower-case names sorted (stable, so a repeated header keeps its order), values joined by commas.
CanonicalHeaders canonicalHeaders(const Request& request) {
  std::vector<std::pair<std::string, std::string_view>> named;
  named.reserve(request.headers.size());
  for (const auto& [name, value] : request.headers) named.emplace_back(lower(name), value);
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  CanonicalHeaders out;
  for (size_t i = 0; i < named.size(); ++i) {
    // Sorting has put equal names side by side, so looking at the previous entry is enough. "X-A:
    // 1" and "x-a: 2" give the line "x-a:1,2", and the name enters the signed list once.
    const bool repeated = i > 0 && named[i].first == named[i - 1].first;
    if (repeated) {
      out.block.pop_back();  // the previous value's line end
      out.block.push_back(',');
    } else {
      out.block += named[i].first;
      out.block.push_back(':');
      if (!out.signedList.empty()) out.signedList.push_back(';');
      out.signedList += named[i].first;
    }
    appendTrimFolded(out.block, named[i].second);
    out.block.push_back('\n');
  }
  return out;
}

std::string canonicalRequest(const Request& request, const CanonicalHeaders& headers) {
  std::string out;
  out.reserve(request.method.size() + request.path.size() * 2 + headers.block.size() + 160);
  out += request.method;
  out.push_back('\n');
  out += canonicalURI(request.path);
  out.push_back('\n');
  out += canonicalQuery(request.query);
  out.push_back('\n');
  out += headers.block;
  // The header block already ends in a line end, so this one makes the blank line the format
  // requires before the signed names.
  out.push_back('\n');
  out += headers.signedList;
  out.push_back('\n');
  out += sha256Hex(request.body);
  return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[CC_SHA256_DIGEST_LENGTH];
  CC_SHA256(bytes.data(), static_cast<CC_LONG>(bytes.size()), digest);
  return hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string canonicalURI(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(at, slash - at);
    // Dot segments are resolved before encoding: "/a/./b/../c/" gives "/a/c/". A ".." at the root
    // is dropped, and repeated slashes collapse because empty segments are skipped.
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string out = "/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out.push_back('/');
    // A '%' already in the path is escaped again, so "%20" becomes "%2520".
    appendEncoded(out, segments[i]);
  }
  // The split loses a final slash, so it is put back here. Having a segment also guarantees that
  // the path is not empty when back() is called.
  if (!segments.empty() && path.back() == '/') out.push_back('/');
  return out;
}

std::string canonicalQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 0;
  while (at <= query.size() && !query.empty()) {
    size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(at, end - at);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      // Without '=', the npos length takes the whole part as the name and the value stays empty,
      // so "a" comes out as "a=".
      pairs.emplace_back(queryEncode(pair.substr(0, equals)),
                         equals == std::string_view::npos ? std::string() : queryEncode(pair.substr(equals + 1)));
    }
    at = end + 1;
  }
  // Sorting has to follow the encoding, because the order is defined on encoded text. Equal names
  // are ordered by value: "b=2&a=3&a=1" gives "a=1&a=3&b=2".
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += name;
    out.push_back('=');
    out += value;
  }
  return out;
}

std::string signedHeaderList(const Request& request) { return canonicalHeaders(request).signedList; }

std::string canonicalRequest(const Request& request) { return canonicalRequest(request, canonicalHeaders(request)); }

std::string credentialScope(std::string_view date, std::string_view region, std::string_view service) {
  std::string out;
  // The 15 covers the two separating slashes and the 13 characters of "/aws4_request".
  out.reserve(date.size() + region.size() + service.size() + 15);
  out.append(date).append("/").append(region).append("/").append(service).append("/aws4_request");
  return out;
}

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonical) {
  std::string out = "AWS4-HMAC-SHA256\n";
  out.append(amzDate).append("\n").append(scope).append("\n").append(sha256Hex(canonical));
  return out;
}

std::string signature(std::string_view secretKey, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view toSign) {
  std::string secret = "AWS4";
  secret.append(secretKey);
  // Each HMAC result is the key for the next, in the fixed order date, region, service,
  // terminator. These must be the same values as in the credential scope, or the service derives
  // another key.
  std::string key = hmac(secret, date);
  key = hmac(key, region);
  key = hmac(key, service);
  key = hmac(key, "aws4_request");
  std::string result = hex(hmac(key, toSign));
  std::fill(key.begin(), key.end(), '\0');
  std::fill(secret.begin(), secret.end(), '\0');
  return result;
}

std::string authorization(const Request& request, std::string_view accessKey, std::string_view secretKey,
                          std::string_view region, std::string_view service) {
  std::string_view amzDate;
  // The length test spares lower-casing names that cannot match. If the header occurs more than
  // once, the last one counts.
  for (const auto& [name, value] : request.headers)
    if (name.size() == 10 && lower(name) == "x-amz-date") amzDate = value;
  // Without a timestamp of at least eight characters there is no date for the scope, and the
  // result is an empty string that callers have to check for.
  if (amzDate.size() < 8) return {};
  const std::string_view date = amzDate.substr(0, 8);
  const std::string scope = credentialScope(date, region, service);
  // Built once and used for both the canonical request and the SignedHeaders list, so the two name
  // the same headers in the same order.
  const CanonicalHeaders headers = canonicalHeaders(request);
  const std::string toSign = stringToSign(amzDate, scope, canonicalRequest(request, headers));
  std::string out = "AWS4-HMAC-SHA256 Credential=";
  out.append(accessKey).append("/").append(scope).append(", SignedHeaders=").append(headers.signedList);
  out.append(", Signature=").append(signature(secretKey, date, region, service, toSign));
  return out;
}

}  // namespace sigv4
