/*
 * Expands a printf-style format against a list of typed arguments. The parser walks the format
 * once, copies literal text, and cuts each conversion into flags, width, precision and an argument
 * index. formatOne then picks the rendering from the conversion letter and the argument's kind.
 * Numbers go to snprintf through a directive rebuilt from those parts, while text and single
 * characters are padded by hand. The C type passed to snprintf follows from the argument's kind
 * and never from the length modifier in the format.
 */
#include "platform/foundation/StringFormat.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string printf1(const std::string& directive, auto value) {
  char buffer[512];
  int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the length it needed, terminator excluded, so exactly 512 does not fit
  // either. 1.0 under "%.600f" needs 602 characters and takes the second pass with a 603-byte
  // string, cut back to 602.
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), directive.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string padded(std::string text, std::string_view flags, int width) {
  // Width counts bytes. "ab" in width 5 gets three spaces in front, or behind with the '-' flag;
  // the other flags have no effect on text.
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
  std::string fill(static_cast<size_t>(width) - text.size(), ' ');
  return flags.find('-') != std::string_view::npos ? text + fill : fill + text;
}

std::string formatOne(char conversion, std::string_view flags, int width, int precision,
                      const FormatArgument* argument) {
  if (!argument) return {};
  using Kind = FormatArgument::Kind;
  const Kind kind = argument->kind();
  std::string directive = "%" + std::string(flags);
  if (width > 0) directive += std::to_string(width);
  // Precision -1 means none was written, while 0 is a real precision and must reach snprintf.
  if (precision >= 0) directive += "." + std::to_string(precision);

  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c': {
      uint64_t bits;
      bool negativeSigned = false;
      if (kind == Kind::signedInteger) {
        // The cast sign-extends to 64 bits. For %x and its kin the mask below cuts that back: -2
        // as an int16_t becomes 0xFFFE. A 64-bit value skips the mask, as shifting by 64 is
        // undefined.
        bits = static_cast<uint64_t>(argument->signedValue());
        negativeSigned = argument->signedValue() < 0;
      } else if (kind == Kind::unsignedInteger) {
        bits = argument->unsignedValue();
      } else {
        return {};
      }
      // Only the low byte survives: 321 prints "A", since 321 - 256 = 65.
      if (conversion == 'c') return padded(std::string(1, static_cast<char>(bits)), flags, width);
      if (conversion == 'd' || conversion == 'i') {
        if (kind == Kind::signedInteger)
          return printf1(directive + "lld", static_cast<long long>(argument->signedValue()));
        // An unsigned argument stays unsigned even under %d, so a value above INT64_MAX does not
        // turn negative.
        return printf1(directive + "llu", static_cast<unsigned long long>(bits));
      }
      // Unsigned conversions see the value's own width, as a C vararg of that type would.
      if (negativeSigned && argument->bits() > 0 && argument->bits() < 64)
        bits &= (uint64_t{1} << argument->bits()) - 1;
      return printf1(directive + "ll" + conversion, static_cast<unsigned long long>(bits));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      double d;
      if (kind == Kind::floating)
        d = argument->floatingValue();
      else if (kind == Kind::signedInteger)
        d = static_cast<double>(argument->signedValue());
      else if (kind == Kind::unsignedInteger)
        d = static_cast<double>(argument->unsignedValue());
      else
        return {};
      return printf1(directive + conversion, d);
    }
    case '@':
    case 's': {
      if (kind == Kind::text) {
        std::string text = argument->text();
        // The cut comes before the padding: "hello" under "%8.3s" becomes five spaces and "hel".
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(static_cast<size_t>(precision));
        return padded(std::move(text), flags, width);
      }
      // An object argument prints its description; numbers describe themselves.
      if (kind == Kind::signedInteger) return padded(std::to_string(argument->signedValue()), flags, width);
      if (kind == Kind::unsignedInteger) return padded(std::to_string(argument->unsignedValue()), flags, width);
      char buffer[64];
      // Only a floating argument gets this far. to_chars gives the shortest text that reads back
      // as the same double, so 0.1 prints as "0.1".
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, argument->floatingValue());
      return padded(error == std::errc() ? std::string(buffer, end) : std::string(), flags, width);
    }
    default: return {};
  }
}

}  // namespace

std::string stringWithFormatArguments(std::string_view format, const std::vector<FormatArgument>& arguments) {
  std::string out;
  size_t next = 0;  // the argument an unnumbered conversion takes
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    std::optional<size_t> position;
    // Looks ahead without moving j, because digits are a position only when '$' follows. In "%08d"
    // they are not, so j stays on the '0' and the digits are read again as flag "0" and width 8.
    size_t digits = j;
    while (digits < format.size() && isDigit(format[digits])) ++digits;
    if (digits > j && digits < format.size() && format[digits] == '$') {
      position = std::stoul(std::string(format.substr(j, digits - j)));
      j = digits + 1;
    }
    size_t flagsStart = j;
    while (j < format.size() && std::string_view("-+ #0'").find(format[j]) != std::string_view::npos) ++j;
    std::string flags(format.substr(flagsStart, j - flagsStart));
    // The grouping flag is accepted but kept from snprintf, so "%'d" prints 1234 without a
    // separator.
    std::erase(flags, '\'');
    int width = 0;
    while (j < format.size() && isDigit(format[j]) && width < 10000) width = width * 10 + (format[j++] - '0');
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      // A dot without digits means precision 0: 2.7 under "%.f" prints "3".
      precision = 0;
      ++j;
      while (j < format.size() && isDigit(format[j]) && precision < 10000)
        precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && std::string_view("hlqzjtL").find(format[j]) != std::string_view::npos) ++j;
    // A format that ends inside a conversion loses that piece: "50%" gives "50".
    if (j >= format.size()) break;
    // Positions count from 1; position 0 is sent out of range and so prints nothing. Numbered
    // conversions leave next alone, so "%2$d %d" takes the second argument and then the first.
    size_t index = position ? (*position > 0 ? *position - 1 : arguments.size()) : next++;
    const FormatArgument* argument = index < arguments.size() ? &arguments[index] : nullptr;
    out += formatOne(format[j], flags, width, precision, argument);
    i = j;
  }
  return out;
}
