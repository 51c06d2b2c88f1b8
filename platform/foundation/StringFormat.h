#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// One argument of `stringWithFormat`: an integer, a double or a text.
class FormatArgument {
 public:
  enum class Kind { signedInteger, unsignedInteger, floating, text };

  template <class T>
  requires std::is_integral_v<T> FormatArgument(T value)
      : bits_(static_cast<int>(sizeof(T) * 8)) {  // NOLINT: as a C vararg
    if constexpr (std::is_signed_v<T> || std::is_same_v<T, bool>) {
      kind_ = Kind::signedInteger;
      signed_ = static_cast<int64_t>(value);
    } else {
      kind_ = Kind::unsignedInteger;
      unsigned_ = static_cast<uint64_t>(value);
    }
  }
  FormatArgument(double value) : kind_(Kind::floating), floating_(value) {}            // NOLINT
  FormatArgument(float value) : kind_(Kind::floating), floating_(double{value}) {}     // NOLINT
  FormatArgument(std::string value) : kind_(Kind::text), text_(std::move(value)) {}    // NOLINT
  FormatArgument(std::string_view value) : kind_(Kind::text), text_(value) {}          // NOLINT
  FormatArgument(const char* value) : kind_(Kind::text), text_(value ? value : "") {}  // NOLINT

  Kind kind() const { return kind_; }
  int64_t signedValue() const { return signed_; }
  uint64_t unsignedValue() const { return unsigned_; }
  double floatingValue() const { return floating_; }
  const std::string& text() const { return text_; }
  /// The width of the integer's own type, 0 for other kinds.
  int bits() const { return bits_; }

 private:
  Kind kind_ = Kind::signedInteger;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
  double floating_ = 0;
  std::string text_;
  int bits_ = 0;
};

/// The platform's String(format:) in the POSIX locale: %d %i %u %x %X %o %c (length modifiers
/// h, hh, l, ll, q, z accepted and ignored), %f %e %g %a and their capitals, %@ and %s for text,
/// %%, with flags, width and precision, and positions ("%2$@"). An integer printed with %x, %X or
/// %o takes the width of its C++ type (-1 as an int8_t gives "FF"). A missing argument or one of
/// another kind prints nothing.
std::string stringWithFormatArguments(std::string_view format, const std::vector<FormatArgument>& arguments);

template <class... Args>
std::string stringWithFormat(std::string_view format, Args&&... arguments) {
  return stringWithFormatArguments(format,
                                   std::vector<FormatArgument>{FormatArgument(std::forward<Args>(arguments))...});
}
