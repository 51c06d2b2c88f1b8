#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

/// One argument of `stringWithFormat`: an integer, a double or a text.
class FormatArgument {
 public:
  template <class T>
    requires std::is_integral_v<T>
  FormatArgument(T value) : bits_(static_cast<int>(sizeof(T) * 8)) {  // NOLINT: as a C vararg
    if constexpr (std::is_same_v<T, bool>) value_ = static_cast<int64_t>(value);
    else if constexpr (std::is_signed_v<T>) value_ = static_cast<int64_t>(value);
    else value_ = static_cast<uint64_t>(value);
  }
  FormatArgument(double value) : value_(value) {}           // NOLINT
  FormatArgument(float value) : value_(double{value}) {}    // NOLINT
  FormatArgument(std::string value) : value_(std::move(value)) {}  // NOLINT
  FormatArgument(std::string_view value) : value_(std::string(value)) {}  // NOLINT
  FormatArgument(const char* value) : value_(std::string(value ? value : "")) {}  // NOLINT

  const std::variant<int64_t, uint64_t, double, std::string>& value() const { return value_; }
  /// The width of the integer's own type, 0 for other kinds.
  int bits() const { return bits_; }

 private:
  std::variant<int64_t, uint64_t, double, std::string> value_;
  int bits_ = 0;
};

/// The platform's String(format:) in the POSIX locale: %d %i %u %x %X %o %c (length modifiers
/// h, hh, l, ll, q, z accepted and ignored), %f %e %g %a and their capitals, %@ and %s for text,
/// %%, with flags, width and precision, and positions ("%2$@"). An integer printed with %x, %X or
/// %o takes the width of its C++ type (-1 as an int8_t gives "FF"). A missing argument or one of
/// another kind prints nothing.
std::string stringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments);

template <class... Args>
std::string stringWithFormat(std::string_view format, Args&&... arguments) {
  return stringWithFormat(format, std::vector<FormatArgument>{FormatArgument(std::forward<Args>(arguments))...});
}
