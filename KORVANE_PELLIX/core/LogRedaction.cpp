#include "KORVANE_PELLIX/core/LogRedaction.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view kRedacted = "<redacted>";

// Lower-case: the search runs over a lower-cased copy.
constexpr std::string_view kSecretNames[] = {"password",
                                             "passphrase",
                                             "newpassword",
                                             "oldpassword",
                                             "currentpassword",
                                             "newpassphrase",
                                             "oldpassphrase",
                                             "accesstoken",
                                             "access_token",
                                             "refreshtoken",
                                             "refresh_token",
                                             "token",
                                             "authorization",
                                             "x-amz-security-token",
                                             "x-api-key",
                                             "apikey",
                                             "secretkey",
                                             "ksecret",
                                             "otp",
                                             "otpencrypted",
                                             "activationcode",
                                             "recoverycode",
                                             "pin",
                                             "pincode",
                                             "pkisimpin",
                                             "passcode",
                                             "authorizecode",
                                             "otpcode",
                                             "privatekey",
                                             "kak",
                                             "sessiontoken",
                                             "idtoken",
                                             "securitytoken",
                                             "activationtoken",
                                             "kakprivateencrypted",
                                             "otpoldemail",
                                             "otpnewemail",
                                             "otpemail",
                                             "otpphone"};

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isTokenChar(char c) { return isNameChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '='; }

std::string lowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Span {
  size_t begin;
  size_t end;
};

// The value after a secret name at `pos` (just past the name), or nothing when no separator
// follows, so that a word in a sentence ("enter your password") is left alone.
std::optional<Span> valueAfterName(std::string_view text, size_t pos, bool toEndOfLine) {
  size_t i = pos;
  while (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '\\')) ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size() || (text[i] != ':' && text[i] != '=')) return std::nullopt;
  ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size()) return std::nullopt;
  if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\'')) {
    // An escaped quote opens it (JSON inside a JSON string): it ends at the next escaped quote.
    std::string closing = {'\\', text[i + 1]};
    size_t begin = i + 2;
    size_t end = text.find(closing, begin);
    return Span{begin, end == std::string_view::npos ? text.size() : end};
  }
  if (text[i] == '"' || text[i] == '\'') {
    char quote = text[i];
    size_t begin = i + 1;
    size_t end = begin;
    while (end < text.size() && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
    return Span{begin, std::min(end, text.size())};
  }
  size_t begin = i;
  size_t end = begin;
  // A header's value (a scheme and a token) runs to the end of its line; others end at a blank.
  auto ends = [&](char c) {
    if (c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '\\') return true;
    if (toEndOfLine) return false;
    return c == ' ' || c == ',' || c == ';' || c == '}' || c == '&' || c == ')' || c == ']';
  };
  while (end < text.size() && !ends(text[end])) ++end;
  return Span{begin, end};
}

void addSpan(std::vector<Span>& spans, Span span) {
  if (span.end > span.begin) spans.push_back(span);
}

}  // namespace

std::string redactSecrets(std::string_view text, const std::vector<std::string>& literals) {
  const std::string lower = lowerASCII(text);
  std::vector<Span> spans;

  // The schemes as headers spell them; "a bearer of news" is prose.
  for (std::string_view scheme : {std::string_view("Bearer "), std::string_view("Basic ")}) {
    for (size_t at = text.find(scheme); at != std::string_view::npos; at = text.find(scheme, at + 1)) {
      if (at > 0 && isNameChar(text[at - 1])) continue;
      size_t begin = at + scheme.size();
      while (begin < text.size() && text[begin] == ' ') ++begin;
      size_t end = begin;
      while (end < text.size() && isTokenChar(text[end])) ++end;
      addSpan(spans, {begin, end});
    }
  }
  constexpr std::string_view aws = "aws4-hmac-sha256 ";
  for (size_t at = lower.find(aws); at != std::string::npos; at = lower.find(aws, at + 1)) {
    size_t begin = at + aws.size();
    size_t signature = lower.find("signature=", begin);
    size_t end = begin;
    if (signature != std::string::npos) {
      end = signature + std::strlen("signature=");
      while (end < text.size() && isNameChar(text[end])) ++end;
    } else {
      while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '"') ++end;
    }
    addSpan(spans, {begin, end});
  }
  for (std::string_view name : kSecretNames) {
    for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
      size_t after = at + name.size();
      if ((at > 0 && isNameChar(lower[at - 1])) || (after < lower.size() && isNameChar(lower[after]))) continue;
      bool header = name == "authorization" || name == "x-amz-security-token" || name == "x-api-key";
      if (auto value = valueAfterName(text, after, header)) addSpan(spans, *value);
    }
  }
  for (const std::string& literal : literals) {
    if (literal.size() < 4) continue;  // too short to tell from ordinary text
    for (size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, at + 1))
      addSpan(spans, {at, at + literal.size()});
  }
  if (spans.empty()) return std::string(text);

  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Span& span : spans) {
    if (span.end <= copied) continue;
    size_t begin = std::max(span.begin, copied);
    out.append(text.substr(copied, begin - copied));
    if (begin == span.begin || out.size() < kRedacted.size() ||
        std::string_view(out).substr(out.size() - kRedacted.size()) != kRedacted)
      out.append(kRedacted);
    copied = span.end;
  }
  out.append(text.substr(copied));
  return out;
}
