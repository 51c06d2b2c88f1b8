/*
 * Reduces an HTTP request to the canonical text of AWS Signature Version 4, hashes that into a
 * string to sign, and signs it with a key derived from secret, date, region and service. A
 * verifier parses the Authorization header, rebuilds the same chain from what arrived and compares
 * signatures; authorizationFor walks the chain from the sender's side. Both sides go through
 * canonicalRequest, so a change there moves both together and shows only against a foreign client.
 * No function keeps state between calls.
 */
#include "service/SigV4.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

namespace standin {

std::string hex(const unsigned char* bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

namespace {

// Returns the 32 raw bytes, not hex, because signature() feeds each result in as the next key. The
// bytes may include zeros, hence the string built with an explicit length.
std::string hmac(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out, &length);
  return std::string(reinterpret_cast<char*>(out), length);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A run of blanks is only remembered, and written as one space when a further character follows.
// Leading and trailing runs therefore vanish: "  a \t b " becomes "a b".
std::string trimFolded(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// ASCII only, whatever the process's locale says of other bytes.
bool isUnreserved(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percentEncode(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (isUnreserved(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Room for '%', two digits and the terminator. The loop variable is unsigned, so byte 0xC3
    // prints as "%C3" and is not sign-extended.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    out += escaped;
  }
  return out;
}

// Turns "%2F" into "/", and keeps an incomplete or non-hex escape such as "%4" or "%G1" as literal
// text. A '+' stays a '+'.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// RFC 3986 dot-segment removal with empty segments dropped too, then every segment encoded as it
// stands: a path that arrived percent-encoded is encoded a second time, as the standard asks of
// every service but S3.
std::string canonicalPath(std::string_view path) {
  std::deque<std::string_view> kept;
  std::string_view rest = path;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment == "..") {
      // A ".." with nothing left to remove is ignored, so "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
    } else if (segment != "." && !segment.empty()) {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  // An arriving "/a%20b" leaves as "/a%2520b", since '%' is itself encoded.
  for (auto segment : kept) out += "/" + percentEncode(segment);
  if (out.empty()) return "/";
  // Splitting drops the empty last segment, so the closing slash of "/a/b/" is put back here.
  if (path.size() > 1 && path.back() == '/') out += "/";
  return out;
}

// Names and values are normalised to one encoding (what the client encoded is decoded first),
// then sorted as encoded.
std::string canonicalQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = std::min(query.find('&', start), query.size());
    std::string_view item = query.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      // Decoding first makes "%7e" and "~" the same name. An item without '=' is written with an
      // empty value: "a" becomes "a=".
      std::string key = percentEncode(percentDecode(item.substr(0, eq)));
      std::string value = eq == std::string_view::npos ? "" : percentEncode(percentDecode(item.substr(eq + 1)));
      items.emplace_back(std::move(key), std::move(value));
    }
    start = end + 1;
  }
  // Pairs compare by name, then by value, which fixes the order of repeated names.
  std::sort(items.begin(), items.end());
  std::string out;
  for (auto& [key, value] : items) out += (out.empty() ? "" : "&") + key + "=" + value;
  return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex(digest, sizeof digest);
}

// The three parts may come in any order, but each must be present; an unknown key or a part
// without '=' refuses the whole header.
std::optional<SigV4Authorization> parseAuthorization(std::string_view header) {
  constexpr std::string_view prefix = "AWS4-HMAC-SHA256 ";
  if (header.substr(0, prefix.size()) != prefix) return std::nullopt;
  header.remove_prefix(prefix.size());
  SigV4Authorization out;
  bool credential = false, signedHeaders = false, signatureSeen = false;
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view part = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
    if (key == "Credential") {
      std::vector<std::string> pieces;
      size_t start = 0;
      while (true) {
        size_t slash = value.find('/', start);
        pieces.emplace_back(value.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
      }
      // "AK/d/r/s/aws4_request" splits into five pieces; a slash within the access key would make
      // six and be refused.
      if (pieces.size() != 5 || pieces[4] != "aws4_request") return std::nullopt;
      out.accessKey = pieces[0];
      out.date = pieces[1];
      out.region = pieces[2];
      out.service = pieces[3];
      credential = true;
    } else if (key == "SignedHeaders") {
      size_t start = 0;
      // The pass at start == size handles an empty tail, and empty names are skipped:
      // "host;;x-amz-date" yields two names.
      while (start <= value.size()) {
        size_t semi = value.find(';', start);
        if (semi == std::string_view::npos) semi = value.size();
        if (semi > start) out.signedHeaders.emplace_back(value.substr(start, semi - start));
        start = semi + 1;
      }
      signedHeaders = !out.signedHeaders.empty();
    } else if (key == "Signature") {
      out.signature = std::string(value);
      signatureSeen = !value.empty();
    } else {
      return std::nullopt;
    }
  }
  if (!credential || !signedHeaders || !signatureSeen) return std::nullopt;
  return out;
}

// Names are lowered, sorted and made unique here, so callers may list them in any order. A listed
// header that the request lacks still gets a line with an empty value, so a verifier has to refuse
// that case itself.
std::string canonicalRequest(const SigV4Request& request, const std::vector<std::string>& signedHeaders) {
  std::string out = request.method + "\n" + canonicalPath(request.path) + "\n" + canonicalQuery(request.query) + "\n";
  std::vector<std::string> names;
  for (auto& name : signedHeaders) names.push_back(lower(name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (auto& name : names) {
    std::string joined;
    bool first = true;
    for (auto& [key, value] : request.headers) {
      if (lower(key) != name) continue;
      if (!first) joined.push_back(',');
      joined += trimFolded(value);
      first = false;
    }
    out += name + ":" + joined + "\n";
  }
  // Each header line already ends in a newline; this one adds the empty line that closes the
  // header block.
  out += "\n";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ";" : "") + names[i];
  out += "\n" + sha256Hex(request.body);
  return out;
}

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonical) {
  return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + std::string(scope) + "\n" + sha256Hex(canonical);
}

// Four chained HMACs bind the key to one date, region and service, and a fifth signs the text. The
// date must be the one in the scope inside `toSign`, or the result matches nothing.
std::string signature(std::string_view secretKey, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view toSign) {
  std::string key = hmac("AWS4" + std::string(secretKey), date);
  key = hmac(key, region);
  key = hmac(key, service);
  key = hmac(key, "aws4_request");
  std::string mac = hmac(key, toSign);
  // Wipes the signing key before its memory is released; a plain memset could be optimised away.
  OPENSSL_cleanse(key.data(), key.size());
  return hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

// The request must already carry X-Amz-Date, from which the date and scope are taken.
std::string authorizationFor(const SigV4Request& request, std::string_view accessKey, std::string_view secretKey,
                             std::string_view region, std::string_view service,
                             const std::vector<std::string>& signedHeaders) {
  std::string amzDate;
  for (auto& [key, value] : request.headers)
    if (lower(key) == "x-amz-date") amzDate = value;
  std::string date = amzDate.substr(0, 8);
  std::string scope = date + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
  std::string canonical = canonicalRequest(request, signedHeaders);
  // The same lowering, sorting and removal of duplicates as in canonicalRequest, so the list sent
  // equals the list signed.
  std::vector<std::string> names;
  for (auto& name : signedHeaders) names.push_back(lower(name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i ? ";" : "") + names[i];
  return "AWS4-HMAC-SHA256 Credential=" + std::string(accessKey) + "/" + scope + ", SignedHeaders=" + list +
         ", Signature=" + signature(secretKey, date, region, service, stringToSign(amzDate, scope, canonical));
}

// Unequal lengths return at once; for equal ones the time taken does not tell where the first
// difference lies.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace standin
