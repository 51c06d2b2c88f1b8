#pragma once

#include <optional>

/// The mandatory rows of the final registration form; the raw value is the row's index in its
/// section.
enum class MandatoryType { username = 0, fullname = 1, dob = 2, gender = 3, idNumber = 4, placeOfResidence = 5 };

constexpr int rawValue(MandatoryType type) { return static_cast<int>(type); }
/// The row of index `raw`; nothing outside 0...5.
constexpr std::optional<MandatoryType> mandatoryTypeFromRaw(int raw) {
  if (raw < 0 || raw > rawValue(MandatoryType::placeOfResidence)) return std::nullopt;
  return static_cast<MandatoryType>(raw);
}
