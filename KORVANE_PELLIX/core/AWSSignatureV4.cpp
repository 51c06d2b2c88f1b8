#include "KORVANE_PELLIX/core/AWSSignatureV4.h"

#include "platform/commoncrypto/CommonDigest.h"
#include "platform/commoncrypto/CommonHMAC.h"
#include "platform/foundation/Data.h"

#include <algorithm>
#include <map>

namespace sigv4 {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trimFolded(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

std::string hmac(std::string_view key, std::string_view data) {
  std::string mac(CC_SHA256_DIGEST_LENGTH, '\0');
  CCHmac(kCCHmacAlgSHA256, key.data(), key.size(), data.data(), data.size(), mac.data());
  return mac;
}

std::string hex(std::string_view bytes) { return hexString(Data(bytes.begin(), bytes.end())); }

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

// Decodes what the query already encoded, then encodes it the one canonical way.
std::string uriEncode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : decoded) {
    if (unreserved(c)) {
      out.push_back(c);
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += {'%', digits[byte >> 4], digits[byte & 15]};
    }
  }
  return out;
}

// Lower-case name -> values in order.
std::map<std::string, std::vector<std::string>> groupedHeaders(const Request& request) {
  std::map<std::string, std::vector<std::string>> headers;
  for (const auto& [name, value] : request.headers) headers[lower(name)].push_back(trimFolded(value));
  return headers;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  std::string digest(CC_SHA256_DIGEST_LENGTH, '\0');
  CC_SHA256(bytes.data(), static_cast<CC_LONG>(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()));
  return hex(digest);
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
      pairs.emplace_back(uriEncode(pair.substr(0, equals)),
                         equals == std::string_view::npos ? std::string() : uriEncode(pair.substr(equals + 1)));
    }
    at = end + 1;
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + value;
  return out;
}

std::string signedHeaderList(const Request& request) {
  std::string list;
  for (const auto& [name, values] : groupedHeaders(request)) list += (list.empty() ? "" : ";") + name;
  return list;
}

std::string canonicalRequest(const Request& request) {
  std::string out =
      request.method + "\n" + (request.path.empty() ? "/" : request.path) + "\n" + canonicalQuery(request.query) + "\n";
  for (const auto& [name, values] : groupedHeaders(request)) {
    out += name + ":";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + values[i];
    out += "\n";
  }
  return out + "\n" + signedHeaderList(request) + "\n" + sha256Hex(request.body);
}

std::string credentialScope(std::string_view date, std::string_view region, std::string_view service) {
  return std::string(date) + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
}

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonical) {
  return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + std::string(scope) + "\n" + sha256Hex(canonical);
}

std::string signature(std::string_view secretKey, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view toSign) {
  std::string key = hmac("AWS4" + std::string(secretKey), date);
  key = hmac(key, region);
  key = hmac(key, service);
  key = hmac(key, "aws4_request");
  std::string result = hex(hmac(key, toSign));
  std::fill(key.begin(), key.end(), '\0');
  return result;
}

std::string authorization(const Request& request, std::string_view accessKey, std::string_view secretKey,
                          std::string_view region, std::string_view service) {
  std::string amzDate;
  for (const auto& [name, value] : request.headers)
    if (lower(name) == "x-amz-date") amzDate = value;
  if (amzDate.size() < 8) return {};
  const std::string date = amzDate.substr(0, 8);
  const std::string scope = credentialScope(date, region, service);
  const std::string toSign = stringToSign(amzDate, scope, canonicalRequest(request));
  return "AWS4-HMAC-SHA256 Credential=" + std::string(accessKey) + "/" + scope +
         ", SignedHeaders=" + signedHeaderList(request) +
         ", Signature=" + signature(secretKey, date, region, service, toSign);
}

}  // namespace sigv4
