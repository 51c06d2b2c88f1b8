/*
 * Builds an HTTP response from a status code and a header map. The media type and the expected
 * length are worked out once, from the headers, during construction; later header lookups scan the
 * stored map without regard to case. Status phrases come from a fixed table, with a fallback by
 * hundreds for codes it lacks.
 */
#include "platform/urlloading/URLResponse.h"

#include <algorithm>
#include <cctype>

namespace {

// Gives the media type without its parameters, or nothing when there is no such header.
std::optional<std::string> mimeTypeOf(const std::map<std::string, std::string>& headers) {
  for (auto& [name, value] : headers) {
    // A lower-cased copy is compared, so the map keeps the server's spelling.
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key != "content-type") continue;
    // Without a semicolon, find returns npos and substr keeps the whole value. "Text/HTML ;
    // charset=utf-8" is cut to "Text/HTML ", loses its trailing space in the next step and ends up
    // as "text/html".
    std::string type = value.substr(0, value.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
  }
  return std::nullopt;
}

// Gives the declared body length, or -1 when the header is absent or its value is not a plain
// non-negative number.
int64_t lengthOf(const std::map<std::string, std::string>& headers) {
  for (auto& [name, value] : headers) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key != "content-length") continue;
    char* end = nullptr;
    long long length = std::strtoll(value.c_str(), &end, 10);
    // The number must reach the end of the text: "1234" gives 1234, while "12, 12", as a repeated
    // header would be joined, stops at the comma and gives -1. A negative number gives -1 too.
    return end && *end == '\0' && length >= 0 ? length : -1;
  }
  return -1;
}

}  // namespace

// The base class is initialised before the members, so both helpers read headerFields before it is
// moved into headers_. Moving it any earlier would leave them an emptied map and lose the type and
// length.
HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::map<std::string, std::string> headerFields)
    : URLResponse(std::move(url), mimeTypeOf(headerFields), lengthOf(headerFields)),
      statusCode_(statusCode),
      headers_(std::move(headerFields)) {}

// Sizes are compared first because this form of std::equal reads as many characters from the field
// as the name has; a shorter field would be read past its end.
std::optional<std::string> HTTPURLResponse::value(const std::string& field) const {
  for (auto& [name, value] : headers_)
    if (name.size() == field.size() &&
        std::equal(name.begin(), name.end(), field.begin(),
                   [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
      return value;
  return std::nullopt;
}

std::string HTTPURLResponse::localizedString(int code) {
  // Built on the first call and kept for later ones; the language makes that first initialisation
  // thread-safe.
  static const std::map<int, const char*> phrases = {{100, "continue"},
                                                     {101, "switching protocols"},
                                                     {200, "no error"},
                                                     {201, "created"},
                                                     {202, "accepted"},
                                                     {203, "non-authoritative information"},
                                                     {204, "no content"},
                                                     {205, "reset content"},
                                                     {206, "partial content"},
                                                     {300, "multiple choices"},
                                                     {301, "moved permanently"},
                                                     {302, "found"},
                                                     {303, "see other"},
                                                     {304, "not modified"},
                                                     {305, "needs proxy"},
                                                     {307, "temporarily redirected"},
                                                     {308, "permanently redirected"},
                                                     {400, "bad request"},
                                                     {401, "unauthorized"},
                                                     {402, "payment required"},
                                                     {403, "forbidden"},
                                                     {404, "not found"},
                                                     {405, "method not allowed"},
                                                     {406, "unacceptable"},
                                                     {407, "proxy authentication required"},
                                                     {408, "request timed out"},
                                                     {409, "conflict"},
                                                     {410, "no longer exists"},
                                                     {411, "length required"},
                                                     {412, "precondition failed"},
                                                     {413, "request too large"},
                                                     {414, "requested URL too long"},
                                                     {415, "unsupported media type"},
                                                     {416, "requested range not satisfiable"},
                                                     {417, "expectation failed"},
                                                     {422, "unprocessable entity"},
                                                     {429, "too many requests"},
                                                     {500, "internal server error"},
                                                     {501, "unimplemented"},
                                                     {502, "bad gateway"},
                                                     {503, "service unavailable"},
                                                     {504, "gateway timed out"},
                                                     {505, "unsupported version"}};
  // An exact entry wins over the class phrase: 404 gives "not found", not "client error".
  if (auto found = phrases.find(code); found != phrases.end()) return found->second;
  // Integer division leaves the class: 418 is not in the table, 418 / 100 is 4, so it gives
  // "client error"; 299 gives "success".
  switch (code / 100) {
    case 1: return "informational";
    case 2: return "success";
    case 3: return "redirected";
    case 4: return "client error";
    case 5: return "server error";
  }
  // Reached by codes outside 100 to 599, such as 0 or 600, so the caller gets a phrase for these
  // as well.
  return "server error";
}
