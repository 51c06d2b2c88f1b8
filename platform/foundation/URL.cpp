/*
 * Parses URL text into its parts, rebuilds it from them, and converts between escaped and plain
 * text. URL and URLComponents both store the parts still percent-encoded; getters decode on the
 * way out and the component setters encode on the way in. Changing a URL means assembling new text
 * and sending it through URL::make again, so the parser is the one place that decides what is a
 * URL. An absent part is an empty optional, distinct from a part that is present but empty.
 */
#include "platform/foundation/URL.h"

#include "platform/foundation/String.h"

#include <charconv>
#include <system_error>

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that isHex has accepted; others give a meaningless number.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void appendPercentEscape(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(hex[byte >> 4]);
  out.push_back(hex[byte & 0xF]);
}

// The characters a URL text may hold at all; everything else makes it no URL.
bool allowedInURL(char c) {
  // As unsigned, bytes from 0x80 up compare as large values and not as negative ones. Non-ASCII
  // text is therefore refused and has to be escaped beforehand.
  auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}': return false;
    default: return true;
  }
}

// Text whose escapes do not form UTF-8 is returned as written: "%FF" stays "%FF".
std::string decodedOrRaw(std::string_view text) {
  auto decoded = removingPercentEncoding(text);
  return decoded ? *decoded : std::string(text);
}

std::string withoutBrackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowed) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    bool valid = true;
    char32_t scalar = decodeScalar(text, i, &valid);
    if (!valid) return std::nullopt;
    if (allowed.contains(scalar)) {
      out.append(text.substr(start, i - start));
      continue;
    }
    // The scalar is tested as a whole but escaped byte by byte: a disallowed é becomes "%C3%A9".
    for (size_t k = start; k < i; ++k) appendPercentEscape(out, static_cast<unsigned char>(text[k]));
  }
  return out;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text, so "%4" at the end fails the whole decoding.
    if (i + 2 >= text.size()) return std::nullopt;
    if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
    i += 2;
  }
  // Checked only once everything is decoded, because one character may span several escapes: in
  // "%C3%A9" neither byte is valid alone.
  if (!isValidUTF8(out)) return std::nullopt;
  return out;
}

std::optional<URL> URL::make(std::string_view string) {
  // The scheme test below reads rest[0], which needs a non-empty string.
  if (string.empty()) return std::nullopt;
  for (size_t i = 0; i < string.size(); ++i) {
    if (!allowedInURL(string[i])) return std::nullopt;
    if (string[i] == '%' && (i + 2 >= string.size() || !isHex(string[i + 1]) || !isHex(string[i + 2])))
      return std::nullopt;
  }

  URL url;
  url.string_ = std::string(string);
  std::string_view rest = string;

  // The leading run is a scheme only when a colon ends it. "mailto:x" has scheme "mailto" and path
  // "x"; in "docs/x:y" the run stops at the slash, so rest stays whole and the text is a relative
  // path.
  if (isAlpha(rest[0])) {
    size_t i = 1;
    while (i < rest.size() &&
           (isAlpha(rest[i]) || isDigit(rest[i]) || rest[i] == '+' || rest[i] == '-' || rest[i] == '.'))
      ++i;
    if (i < rest.size() && rest[i] == ':') {
      url.scheme_ = std::string(rest.substr(0, i));
      rest.remove_prefix(i + 1);
    }
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    // Splits at the last '@', so an earlier one stays in the user info.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.userInfo_ = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    std::string_view hostPart = authority;
    std::optional<std::string_view> portPart;
    // A bracketed host is handled first, as the colons of an IPv6 address must not be taken for
    // the port's. "[::1]:8080" gives host "[::1]" and port 8080; the brackets stay in host_ and
    // host() strips them.
    if (authority.starts_with('[')) {
      size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      hostPart = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        portPart = after.substr(1);
      }
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
      hostPart = authority.substr(0, colon);
      portPart = authority.substr(colon + 1);
    }
    url.host_ = std::string(hostPart);
    if (portPart) {
      // The port is kept as written next to its number: ":0080" stores "0080" and 80. A bare colon
      // stores an empty text and no number.
      url.portText_ = std::string(*portPart);
      if (!portPart->empty()) {
        int port = 0;
        // from_chars would accept a leading minus, hence the extra digit test. Trailing
        // characters, overflow and values above 65535 also make the text no URL.
        auto [ptr, error] = std::from_chars(portPart->data(), portPart->data() + portPart->size(), port);
        if (error != std::errc() || ptr != portPart->data() + portPart->size() || port > 65535 ||
            !isDigit((*portPart)[0]))
          return std::nullopt;
        url.port_ = port;
      }
    }
  }

  // The fragment goes first, since a '?' after '#' belongs to it: "p#f?x" has fragment "f?x" and
  // no query.
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path_ = std::string(rest);
  return url;
}

URL URL::fileURL(const std::filesystem::path& path, bool isDirectory) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  // Normalizing is purely lexical: "/a/../b" becomes "/b" without following links. If no absolute
  // path can be had, the given one is used.
  std::string text = (error ? path : absolute).lexically_normal().string();
  // The disk is not asked whether this is a directory; the caller's flag decides about the
  // trailing slash.
  if (isDirectory && (text.empty() || text.back() != '/')) text.push_back('/');
  auto encoded = addingPercentEncoding(text, CharacterSet::urlPathAllowed());
  // A path that is not UTF-8 keeps its bytes escaped one by one.
  if (!encoded) {
    std::string bytes;
    for (unsigned char c : text) {
      if (CharacterSet::urlPathAllowed().contains(c))
        bytes.push_back(static_cast<char>(c));
      else
        appendPercentEscape(bytes, c);
    }
    encoded = bytes;
  }
  // The dereference relies on the encoding having left only characters that make accepts.
  return *make("file://" + *encoded);
}

std::optional<std::string> URL::host() const {
  if (!host_) return std::nullopt;
  return decodedOrRaw(withoutBrackets(*host_));
}

std::optional<std::string> URL::user() const {
  if (!userInfo_) return std::nullopt;
  // Without a colon find gives npos, and substr then takes the whole user info.
  return decodedOrRaw(userInfo_->substr(0, userInfo_->find(':')));
}

std::optional<std::string> URL::password() const {
  if (!userInfo_) return std::nullopt;
  // The first colon separates the two: "u:p:q" has user "u" and password "p:q". No colon means no
  // password, while a trailing one means an empty password.
  size_t colon = userInfo_->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return decodedOrRaw(userInfo_->substr(colon + 1));
}

std::string URL::path() const {
  std::string decoded = decodedOrRaw(path_);
  // One trailing slash is dropped, but the root stays: "/a%20b/" gives "/a b" and "/" gives "/".
  if (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

bool URL::isFileURL() const {
  if (!scheme_ || scheme_->size() != 4) return false;
  static constexpr char file[] = "file";
  // Setting bit 0x20 lowers ASCII capitals, so "FILE" matches as well.
  for (size_t i = 0; i < 4; ++i)
    if (((*scheme_)[i] | 0x20) != file[i]) return false;
  return true;
}

std::string URL::lastPathComponent() const {
  // path() has already dropped a trailing slash, so "/a/b/" answers "b".
  std::string p = path();
  if (p == "/") return p;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  size_t dot = last.rfind('.');
  // A leading or a final dot starts no extension: ".profile" and "name." have none, while
  // "a.tar.gz" has "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
  return last.substr(dot + 1);
}

// Expects a path that is already escaped. The other parts are copied in their stored encoded form,
// so nothing is escaped twice, and the port keeps its original spelling. If the new text does not
// parse, the result is this URL unchanged.
URL URL::withPath(std::string_view encodedPath) const {
  std::string text;
  if (scheme_) text += *scheme_ + ":";
  if (host_) {
    text += "//";
    if (userInfo_) text += *userInfo_ + "@";
    text += *host_;
    if (portText_) text += ":" + *portText_;
  }
  text += encodedPath;
  if (query_) text += "?" + *query_;
  if (fragment_) text += "#" + *fragment_;
  if (auto url = make(text)) return *url;
  return *this;
}

URL URL::appendingPathComponent(std::string_view component) const {
  auto encoded = addingPercentEncoding(component, CharacterSet::urlPathAllowed());
  if (!encoded) return *this;
  std::string newPath = path_;
  if (newPath.empty() ? host_.has_value() : newPath.back() != '/') newPath.push_back('/');
  // Drops one of two meeting slashes: "/a/" plus "/b" gives "/a/b".
  if (!encoded->empty() && encoded->front() == '/' && !newPath.empty() && newPath.back() == '/') encoded->erase(0, 1);
  newPath += *encoded;
  return withPath(newPath);
}

URL URL::deletingLastPathComponent() const {
  std::string p = path_;
  // A trailing slash is removed first so that it does not count as a component: "/a/b/" becomes
  // "/a/", with the slash before the removed name kept.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return withPath("");
  return withPath(p.substr(0, slash + 1));
}

std::optional<Data> dataContentsOfURL(const URL& url) {
  // Only file URLs are read; other schemes give nothing. path() supplies the decoded name the file
  // system knows.
  if (!url.isFileURL()) return std::nullopt;
  return dataContentsOfFile(url.path());
}

bool writeData(const Data& data, const URL& url, DataWritingOptions options) {
  if (!url.isFileURL()) return false;
  return writeData(data, std::filesystem::path(url.path()), options);
}

std::optional<URLComponents> URLComponents::make(std::string_view string) {
  auto url = URL::make(string);
  if (!url) return std::nullopt;
  return make(*url);
}

URLComponents URLComponents::make(const URL& url) {
  URLComponents components;
  components.scheme_ = url.scheme_;
  components.userInfo_ = url.userInfo_;
  components.host_ = url.host_;
  // Only the number is taken over, not the port's spelling, so ":0080" is written back as ":80".
  components.port_ = url.port_;
  components.path_ = url.path_;
  components.query_ = url.query_;
  components.fragment_ = url.fragment_;
  return components;
}

std::optional<std::string> URLComponents::host() const {
  if (!host_) return std::nullopt;
  return decodedOrRaw(withoutBrackets(*host_));
}

void URLComponents::setHost(const std::optional<std::string>& host) {
  if (!host) {
    host_.reset();
    return;
  }
  // A colon marks the host as an IPv6 address, and the brackets added below keep its colons apart
  // from the port's. host() takes them off again.
  bool ipv6 = host->find(':') != std::string::npos;
  auto encoded = addingPercentEncoding(*host, CharacterSet::urlHostAllowed());
  // Text that cannot be encoded leaves an empty host and not the previous one; only an absent
  // argument removes the host.
  std::string value = encoded ? *encoded : std::string();
  host_ = ipv6 ? "[" + value + "]" : value;
}

std::string URLComponents::path() const { return decodedOrRaw(path_); }

void URLComponents::setPath(std::string_view path) {
  auto encoded = addingPercentEncoding(path, CharacterSet::urlPathAllowed());
  path_ = encoded ? *encoded : std::string();
}

std::optional<std::string> URLComponents::query() const {
  if (!query_) return std::nullopt;
  return decodedOrRaw(*query_);
}

void URLComponents::setQuery(const std::optional<std::string>& query) {
  if (!query) {
    query_.reset();
    return;
  }
  auto encoded = addingPercentEncoding(*query, CharacterSet::urlQueryAllowed());
  query_ = encoded ? *encoded : std::string();
}

std::optional<std::string> URLComponents::fragment() const {
  if (!fragment_) return std::nullopt;
  return decodedOrRaw(*fragment_);
}

void URLComponents::setFragment(const std::optional<std::string>& fragment) {
  if (!fragment) {
    fragment_.reset();
    return;
  }
  auto encoded = addingPercentEncoding(*fragment, CharacterSet::urlFragmentAllowed());
  fragment_ = encoded ? *encoded : std::string();
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
  if (!query_) return std::nullopt;
  std::vector<URLQueryItem> items;
  // Without this exit the loop would report one item with an empty name for an empty query.
  if (query_->empty()) return items;
  std::string_view rest = *query_;
  while (true) {
    size_t amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    URLQueryItem item;
    // Splitting comes before decoding, so an escaped "%26" or "%3D" inside an item does not divide
    // it. "a&b=" yields "a" without a value and "b" with an empty one.
    size_t equals = piece.find('=');
    item.name = decodedOrRaw(piece.substr(0, equals));
    if (equals != std::string_view::npos) item.value = decodedOrRaw(piece.substr(equals + 1));
    items.push_back(std::move(item));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
  if (!items) {
    query_.reset();
    return;
  }
  // Names also escape '=', because queryItems divides an item at its first one; values may keep
  // theirs. Name "a=b" with value "c=d" is written "a%3Db=c=d" and reads back the same.
  static const CharacterSet nameAllowed = CharacterSet::urlQueryAllowed().subtracting(CharacterSet::characters("&="));
  static const CharacterSet valueAllowed = CharacterSet::urlQueryAllowed().subtracting(CharacterSet::characters("&"));
  std::string query;
  for (size_t i = 0; i < items->size(); ++i) {
    const auto& item = (*items)[i];
    if (i > 0) query.push_back('&');
    query += addingPercentEncoding(item.name, nameAllowed).value_or("");
    if (item.value) query += "=" + addingPercentEncoding(*item.value, valueAllowed).value_or("");
  }
  query_ = std::move(query);
}

std::string URLComponents::string() const {
  std::string text;
  if (scheme_) text += *scheme_ + ":";
  // User info or a port is enough to call for the "//", even when no host is set.
  if (host_ || userInfo_ || port_) {
    text += "//";
    if (userInfo_) text += *userInfo_ + "@";
    if (host_) text += *host_;
    if (port_) text += ":" + std::to_string(*port_);
  }
  text += path_;
  if (query_) text += "?" + *query_;
  if (fragment_) text += "#" + *fragment_;
  return text;
}

// Parsing the assembled text again is the validation: parts that do not add up to a URL, or are
// all empty, give nothing.
std::optional<URL> URLComponents::url() const { return URL::make(string()); }
