#pragma once

#include <optional>

/// The optional rows of the final registration form; the raw value is the row's index in its
/// section.
enum class OptionalType { national = 0, ethnic = 1, religion = 2, placeOfOrigin = 3, address = 4 };

constexpr int rawValue(OptionalType type) { return static_cast<int>(type); }
/// The row of index `raw`; nothing outside 0...4.
constexpr std::optional<OptionalType> optionalTypeFromRaw(int raw) {
  if (raw < 0 || raw > rawValue(OptionalType::address)) return std::nullopt;
  return static_cast<OptionalType>(raw);
}
