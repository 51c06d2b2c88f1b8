#include "KORVANE_PELLIX/core/LogRedaction.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kRedacted = "<redacted>";
constexpr std::string_view kQuotedRedacted = "\"<redacted>\"";
constexpr std::string_view kEscapedRedacted = "\\\"<redacted>\\\"";

// Words that mark a secret wherever they stand in a name.
constexpr std::array<std::string_view, 8> kSecretWords = {"password", "passphrase", "pin",    "otp",
                                                          "token",    "secret",     "cookie", "authorization"};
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

// Where an unquoted value ends: at a blank or a delimiter (a token), at the end of its line (a
// header's scheme and token, a cookie list), or at a delimiter only (a passphrase's words).
enum class Extent { token, line, words };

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
// so that a word in a sentence ("enter your password") is left alone.
std::optional<Span> valueAfterName(std::string_view text, size_t nameEnd, Extent extent) {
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
    if (extent == Extent::line) return false;
    return (extent == Extent::token && isBlank(c)) || c == ',' || c == ';' || c == '}' || c == '&' || c == ')' ||
           c == ']' || c == '\'';
  };
  while (end < text.size() && !ends(text[end])) ++end;
  if (extent == Extent::words)
    while (end > i && isBlank(text[end - 1])) --end;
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

namespace {

// The secret name that ends where `name` ends: the name itself, or a name written as two words
// with a blank between ("recovery code", "pin code"); nothing when neither is secret.
std::optional<std::pair<size_t, size_t>> secretName(std::string_view text, std::pair<size_t, size_t> name) {
  const std::string_view run = text.substr(name.first, name.second - name.first);
  if (isSecretName(run)) return name;
  if (name.first < 2 || text[name.first - 1] != ' ' || !isNameChar(text[name.first - 2])) return std::nullopt;
  size_t begin = name.first - 1;
  while (begin > 0 && isNameChar(text[begin - 1])) --begin;
  const std::string_view first = text.substr(begin, name.first - 1 - begin);
  char buffer[64];
  if (first.size() + 1 + run.size() > sizeof buffer) return std::nullopt;
  first.copy(buffer, first.size());
  run.copy(buffer + first.size(), run.size());
  if (isSecretName(std::string_view(buffer, first.size() + run.size()))) return std::pair{begin, name.second};
  buffer[first.size()] = '_';
  run.copy(buffer + first.size() + 1, run.size());
  if (isSecretName(std::string_view(buffer, first.size() + 1 + run.size()))) return std::pair{begin, name.second};
  return std::nullopt;
}

bool containsIgnoringCase(std::string_view text, std::string_view lower) {
  for (size_t i = 0; i + lower.size() <= text.size(); ++i)
    if (equalsIgnoringCase(text.substr(i, lower.size()), lower)) return true;
  return false;
}

// How far the unquoted value of the secret name `run` goes.
Extent extentOf(std::string_view run) {
  if (run.find('-') != std::string_view::npos || equalsIgnoringCase(run, "authorization") ||
      equalsIgnoringCase(run, "cookie"))
    return Extent::line;
  return containsIgnoringCase(run, "passphrase") ? Extent::words : Extent::token;
}

// A value that is plainly not a word of prose: a digit, "+", "/" or "=", mixed case, or long.
bool looksLikeASecret(std::string_view token) {
  bool digit = false, symbol = false, upper = false, lower = false;
  for (char c : token) {
    digit |= isDigit(c);
    symbol |= c == '+' || c == '/' || c == '=';
    upper |= isUpper(c);
    lower |= isLower(c);
  }
  return digit || symbol || (upper && lower) || token.size() >= 16;
}

// "<secret name> is <value>" in a sentence ("the recovery code is 1234-5678"), the value hidden
// when it looks like one, so "the token is valid" stays.
void phrasedValues(std::string_view text, std::vector<Span>& spans) {
  constexpr std::string_view kIs = " is ";
  for (size_t at = text.find(kIs); at != std::string_view::npos; at = text.find(kIs, at + 1)) {
    auto name = nameBefore(text, at);
    if (!name || !secretName(text, *name)) continue;
    size_t begin = at + kIs.size();
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    const bool quoted = begin < text.size() && (text[begin] == '"' || text[begin] == '\'');
    if (quoted) ++begin;
    size_t end = begin;
    while (end < text.size() && isTokenChar(text[end])) ++end;
    while (end > begin && text[end - 1] == '.') --end;  // the sentence's full stop
    if (end > begin && (quoted || looksLikeASecret(text.substr(begin, end - begin))))
      spans.push_back(Span{begin, end, kRedacted});
  }
}

// Digits after the word "PIN" and a blank, maybe in brackets or quotes: "PIN 1234", "PIN (9753)".
// Four digits at least, so "PIN 1 attempt left" stays.
void digitsAfterPIN(std::string_view text, std::vector<Span>& spans) {
  for (char initial : {'N', 'n'}) {
    eachPosition(text, initial, [&](size_t at) {
      if (at < 2 || !equalsIgnoringCase(text.substr(at - 2, 3), "pin") || (at > 2 && isNameChar(text[at - 3]))) return;
      size_t i = at + 1;
      if (i >= text.size() || !isBlank(text[i])) return;
      while (i < text.size() && isBlank(text[i])) ++i;
      if (i < text.size() && (text[i] == '(' || text[i] == '[' || text[i] == '"' || text[i] == '\'' || text[i] == '#'))
        ++i;
      size_t end = i;
      while (end < text.size() && isDigit(text[end])) ++end;
      if (end - i >= 4) spans.push_back(Span{i, end, kRedacted});
    });
  }
}

// The body of a PEM private-key block, up to its END line (or the end of the text).
void privateKeyBlocks(std::string_view text, std::vector<Span>& spans) {
  constexpr std::string_view kBegin = "-----BEGIN ", kDashes = "-----", kEnd = "-----END ";
  for (size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
    const size_t labelBegin = at + kBegin.size();
    const size_t labelEnd = text.substr(0, std::min(text.size(), labelBegin + 48)).find(kDashes, labelBegin);
    if (labelEnd == std::string_view::npos) continue;
    if (!text.substr(labelBegin, labelEnd - labelBegin).ends_with("PRIVATE KEY")) continue;
    const size_t bodyBegin = labelEnd + kDashes.size();
    size_t bodyEnd = text.find(kEnd, bodyBegin);
    if (bodyEnd == std::string_view::npos) bodyEnd = text.size();
    if (bodyEnd > bodyBegin) spans.push_back(Span{bodyBegin, bodyEnd, kRedacted});
    at = bodyEnd;
  }
}

bool isEncoded(std::string_view text, size_t at, char high, std::string_view lows) {
  return at + 2 < text.size() && text[at] == '%' && text[at + 1] == high &&
         lows.find(text[at + 2]) != std::string_view::npos;
}

// URL-encoded bodies: "password%3Dhunter2%26next" (a form), "%22pin%22%3A%229911%22" (JSON).
void encodedValues(std::string_view text, std::vector<Span>& spans) {
  size_t hiddenUntil = 0;
  eachPosition(text, '%', [&](size_t at) {
    if (at < hiddenUntil || !isEncoded(text, at, '3', "DdAa")) return;
    size_t nameEnd = at;
    if (nameEnd >= 3 && isEncoded(text, nameEnd - 3, '2', "2")) nameEnd -= 3;
    size_t nameBegin = nameEnd;
    while (nameBegin > 0 && isNameChar(text[nameBegin - 1])) --nameBegin;
    // An encoded character before the name leaves its two hex digits in the run ("%22password").
    if (nameBegin > 0 && text[nameBegin - 1] == '%' && nameBegin + 2 < nameEnd) nameBegin += 2;
    if (nameBegin >= nameEnd || !isSecretName(text.substr(nameBegin, nameEnd - nameBegin))) return;
    size_t begin = at + 3;
    if (isEncoded(text, begin, '2', "2")) begin += 3;
    size_t end = begin;
    while (end < text.size()) {
      const char c = text[end];
      if (isBlank(c) || c == '&' || c == '"' || c == '\r' || c == '\n' || c == ';' || c == ',' ||
          isEncoded(text, end, '2', "26Cc") || isEncoded(text, end, '7', "Dd"))
        break;
      ++end;
    }
    if (end > begin) spans.push_back(Span{begin, end, kRedacted});
    hiddenUntil = end;
  });
}

}  // namespace

std::string redactSecrets(std::string_view text, std::span<const std::string_view> literals) {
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
    if (!name || !secretName(text, *name)) continue;
    auto value = valueAfterName(text, name->second, extentOf(text.substr(name->first, name->second - name->first)));
    if (value && value->end > value->begin) {
      spans.push_back(*value);
      hiddenUntil = std::max(hiddenUntil, value->end);
    }
  }
  phrasedValues(text, spans);
  digitsAfterPIN(text, spans);
  privateKeyBlocks(text, spans);
  encodedValues(text, spans);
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
  for (std::string_view literal : literals) {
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
