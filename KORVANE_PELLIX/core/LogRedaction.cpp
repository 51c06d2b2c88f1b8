#include "KORVANE_PELLIX/core/LogRedaction.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::string_view kRedacted = "<redacted>";
constexpr std::string_view kQuotedRedacted = "\"<redacted>\"";
constexpr std::string_view kEscapedRedacted = "\\\"<redacted>\\\"";

// Words that mark a secret wherever they stand in a name.
constexpr std::array<std::string_view, 7> kSecretWords = {"password", "passphrase", "pin",          "otp",
                                                          "token",    "secret",     "authorization"};
// Long enough to mark a secret also inside a word written without case changes ("newpassword").
constexpr std::array<std::string_view, 5> kSecretParts = {"password", "passphrase", "secret", "privatekey",
                                                          "kakprivate"};
// Secret names that no secret word marks; lower case.
constexpr std::array<std::string_view, 10> kSecretNames = {
    "authorizecode", "activationcode", "recoverycode", "passcode", "apikey", "x-api-key",
    "kak",           "authcode",       "smscode",      "puk"};

// Every log line passes here: the common test is a table look-up.
constexpr std::array<bool, 256> kNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<size_t>(c)] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  return table;
}();

bool isNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }
bool isTokenChar(char c) { return isNameChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '='; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string lowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = isUpper(text[i]) ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

bool isSecretWord(std::string_view word) {
  if (word.size() < 3 || word.size() > 14) return false;  // the shortest and longest secret words
  char buffer[16];
  for (size_t i = 0; i < word.size(); ++i)
    buffer[i] = isUpper(word[i]) ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
  const std::string_view lower(buffer, word.size());
  for (std::string_view secret : kSecretWords) {
    if (lower == secret) return true;
    if (lower.size() == secret.size() + 1 && lower.back() == 's' && lower.compare(0, secret.size(), secret) == 0)
      return true;
  }
  return false;
}

struct Span {
  size_t begin;
  size_t end;
  std::string_view replacement;
};

enum class Quoting { none, plain, escaped };

// One past the JSON value opening at `at` with "{" or "[", strings (plain or escaped inside a
// string) skipped; npos when it never closes.
size_t endOfBracketed(std::string_view text, size_t at) {
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      size_t close = text.find("\\\"", i + 2);
      if (close == std::string_view::npos) return close;
      i = close + 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

size_t endOfLine(std::string_view text, size_t at) {
  size_t end = text.find_first_of("\r\n", at);
  return end == std::string_view::npos ? text.size() : end;
}

bool isJSONLiteral(std::string_view token) {
  if (token == "true" || token == "false") return true;
  if (token.empty()) return false;
  for (char c : token)
    if (!isDigit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') return false;
  return true;
}

// The start of the name that ends before the separator at `separator` (after its closing quote
// and blanks), and its end; nothing when no name stands there.
std::optional<std::pair<size_t, size_t>> nameBefore(std::string_view text, size_t separator) {
  size_t end = separator;
  while (end > 0 && isBlank(text[end - 1])) --end;
  if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) {
    --end;
    if (end > 0 && text[end] == '"' && text[end - 1] == '\\') --end;
  }
  size_t begin = end;
  while (begin > 0 && isNameChar(text[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  return std::pair{begin, end};
}

// Each position of `c`, found by memchr: the scans below jump from one
// candidate to the next instead of looking at every character.
template <class Visit>
void eachPosition(std::string_view text, char c, Visit&& visit) {
  for (size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, at + 1)) visit(at);
}

// The value after the secret name ending at `nameEnd`, or nothing when no ":" or "=" follows,
// so that a word in a sentence ("enter your password") is left alone. `header`: an unquoted
// value (a scheme and a token) runs to the end of its line.
std::optional<Span> valueAfterName(std::string_view text, size_t nameEnd, bool header) {
  size_t i = nameEnd;
  Quoting quoting = Quoting::none;
  if (i < text.size() && text[i] == '"') {
    quoting = Quoting::plain;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '\\' && text[i + 1] == '"') {
    quoting = Quoting::escaped;
    i += 2;
  } else if (i < text.size() && text[i] == '\'') {
    ++i;
  }
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i >= text.size() || (text[i] != ':' && text[i] != '=')) return std::nullopt;
  ++i;
  while (i < text.size() && (isBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i >= text.size()) return std::nullopt;

  const char c = text[i];
  if (c == '"') {
    size_t end = i + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    return Span{i + 1, std::min(end, text.size()), kRedacted};
  }
  if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
    size_t end = text.find("\\\"", i + 2);
    return Span{i + 2, end == std::string_view::npos ? text.size() : end, kRedacted};
  }
  if (c == '\'') {
    size_t end = text.find('\'', i + 1);
    return Span{i + 1, end == std::string_view::npos ? text.size() : end, kRedacted};
  }
  const std::string_view asString = quoting == Quoting::plain     ? kQuotedRedacted
                                    : quoting == Quoting::escaped ? kEscapedRedacted
                                                                  : kRedacted;
  if (c == '{' || c == '[') {
    size_t end = endOfBracketed(text, i);
    return Span{i, end == std::string_view::npos ? endOfLine(text, i) : end, asString};
  }
  size_t end = i;
  auto ends = [&](char c) {
    if (c == '\r' || c == '\n' || c == '"' || c == '\\') return true;
    if (header) return false;
    return isBlank(c) || c == ',' || c == ';' || c == '}' || c == '&' || c == ')' || c == ']' || c == '\'';
  };
  while (end < text.size() && !ends(text[end])) ++end;
  const std::string_view token = text.substr(i, end - i);
  if (quoting != Quoting::none && token == "null") return std::nullopt;  // nothing to hide
  return Span{i, end, quoting != Quoting::none && isJSONLiteral(token) ? asString : kRedacted};
}

// The token after a scheme word ending at `schemeEnd`; nothing when no blank follows.
std::optional<Span> tokenAfterScheme(std::string_view text, std::string_view scheme, size_t schemeEnd) {
  size_t begin = schemeEnd;
  while (begin < text.size() && isBlank(text[begin])) ++begin;
  if (begin == schemeEnd) return std::nullopt;
  size_t end = begin;
  bool digit = false, symbol = false, upper = false, lower = false;
  while (end < text.size() && isTokenChar(text[end])) {
    const char c = text[end++];
    digit |= isDigit(c);
    symbol |= c == '+' || c == '/' || c == '=';
    upper |= isUpper(c);
    lower |= isLower(c);
  }
  if (end == begin) return std::nullopt;
  // As headers spell them, always; in another case, a word of prose is left alone.
  const bool headerSpelling = scheme == "Bearer" || scheme == "Basic";
  if (!headerSpelling && !digit && !symbol && !(upper && lower) && end - begin < 16) return std::nullopt;
  return Span{begin, end, kRedacted};
}

// A whole AWS4-HMAC-SHA256 authorisation after the scheme ending at `schemeEnd`.
Span awsAuthorization(std::string_view text, size_t schemeEnd) {
  const size_t lineEnd = endOfLine(text, schemeEnd);
  constexpr std::string_view kSignature = "Signature=";
  size_t signature = text.substr(0, lineEnd).find(kSignature, schemeEnd);
  size_t end = schemeEnd;
  if (signature != std::string_view::npos) {
    end = signature + kSignature.size();
    while (end < lineEnd && isNameChar(text[end])) ++end;
  } else {
    while (end < lineEnd && text[end] != '"' && text[end] != '\\') ++end;
  }
  return Span{schemeEnd + 1, end, kRedacted};
}

}  // namespace

bool isSecretName(std::string_view name) {
  if (name.size() < 3) return false;  // shorter than any secret name
  char buffer[64];
  std::string heap;
  std::string_view lower;
  if (name.size() <= sizeof buffer) {
    for (size_t i = 0; i < name.size(); ++i)
      buffer[i] = isUpper(name[i]) ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    lower = std::string_view(buffer, name.size());
  } else {
    heap = lowerASCII(name);
    lower = heap;
  }
  for (std::string_view secret : kSecretNames)
    if (lower == secret) return true;
  // One pass for the parts, by their first letters: most names hold none of them.
  for (size_t i = 0; i < lower.size(); ++i) {
    const char c = lower[i];
    if (c != 'p' && c != 's' && c != 'k') continue;
    for (std::string_view part : kSecretParts)
      if (part[0] == c && lower.substr(i, part.size()) == part) return true;
  }
  // Words: split at "_" and "-", before an upper-case letter that follows a lower-case one or a
  // digit or starts a capitalised word ("OTPCode": OTP, Code), and between letters and digits.
  size_t begin = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    bool boundary = i == name.size() || name[i] == '_' || name[i] == '-';
    bool startsWord = false;
    if (!boundary && i > begin) {
      const char previous = name[i - 1], c = name[i];
      startsWord = (isUpper(c) && (isLower(previous) || isDigit(previous))) ||
                   (isUpper(c) && isUpper(previous) && i + 1 < name.size() && isLower(name[i + 1])) ||
                   (isDigit(c) != isDigit(previous));
    }
    if (boundary || startsWord) {
      if (i > begin && isSecretWord(name.substr(begin, i - begin))) return true;
      begin = boundary ? i + 1 : i;
    }
  }
  return false;
}

std::string redactSecrets(std::string_view text, const std::vector<std::string>& literals) {
  std::vector<Span> spans;
  // Names and their values: at each ":" and "=" in order, the name before it. A separator inside
  // a value already hidden is part of that value, so each value is read once.
  size_t hiddenUntil = 0;
  size_t colon = text.find(':'), equals = text.find('=');
  while (colon != std::string_view::npos || equals != std::string_view::npos) {
    const size_t separator = std::min(colon, equals);
    if (separator == colon)
      colon = text.find(':', colon + 1);
    else
      equals = text.find('=', equals + 1);
    if (separator < hiddenUntil) continue;
    auto name = nameBefore(text, separator);
    if (!name) continue;
    const std::string_view run = text.substr(name->first, name->second - name->first);
    if (!isSecretName(run)) continue;
    auto value = valueAfterName(text, name->second,
                                run.find('-') != std::string_view::npos || equalsIgnoringCase(run, "authorization"));
    if (value && value->end > value->begin) {
      spans.push_back(*value);
      hiddenUntil = std::max(hiddenUntil, value->end);
    }
  }
  // Schemes: "Bearer" and "Basic" in any case, as whole words followed by a blank.
  for (char initial : {'B', 'b'}) {
    eachPosition(text, initial, [&](size_t at) {
      if (at > 0 && isNameChar(text[at - 1])) return;
      for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
        const size_t end = at + scheme.size();
        if (end >= text.size() || !isBlank(text[end]) || !equalsIgnoringCase(text.substr(at, scheme.size()), scheme))
          continue;
        if (auto token = tokenAfterScheme(text, text.substr(at, scheme.size()), end)) spans.push_back(*token);
      }
    });
  }
  // AWS authorisations, found by their "4".
  constexpr std::string_view kAWS = "aws4-hmac-sha256";
  eachPosition(text, '4', [&](size_t at) {
    if (at < 3) return;
    const size_t begin = at - 3, end = begin + kAWS.size();
    if (end >= text.size() || text[end] != ' ' || (begin > 0 && isNameChar(text[begin - 1])) ||
        !equalsIgnoringCase(text.substr(begin, kAWS.size()), kAWS))
      return;
    Span span = awsAuthorization(text, end);
    if (span.end > span.begin) spans.push_back(span);
  });
  for (const std::string& literal : literals) {
    if (literal.size() < 4) continue;  // too short to tell from ordinary text
    for (size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, at + literal.size()))
      spans.push_back(Span{at, at + literal.size(), kRedacted});
  }
  if (spans.empty()) return std::string(text);

  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Span& span : spans) {
    if (span.end <= copied) continue;
    if (span.begin >= copied) {
      out.append(text.substr(copied, span.begin - copied));
      out.append(span.replacement);
    } else if (!out.ends_with(kRedacted) && !out.ends_with(kQuotedRedacted) && !out.ends_with(kEscapedRedacted)) {
      out.append(kRedacted);  // overlaps a hidden part: hide the rest of it too
    }
    copied = span.end;
  }
  out.append(text.substr(copied));
  return out;
}
