/*
 * Converts lock types to and from their stored text through one table, so both directions agree.
 */
#include "KORVANE_PELLIX/applock/LockType.h"

#include "platform/foundation/UserDefaults.h"

#include <array>
#include <utility>

namespace {

// A new lock type needs a row here and a larger array size. Without the row, rawValue gives empty
// text and the stored text reads back as nothing.
constexpr std::array<std::pair<LockType, std::string_view>, 5> kRawValues = {{
    {LockType::NOLOCK, "NOLOCK"},
    {LockType::PIN, "PIN"},
    {LockType::TOUCHID, "TOUCHID"},
    {LockType::IDENTITY, "IDENTITY"},
    {LockType::NONE, "NONE"},
}};

}  // namespace

std::string_view rawValue(LockType type) {
  for (const auto& [value, raw] : kRawValues)
    if (value == type) return raw;
  return {};
}

std::optional<LockType> lockTypeFromRaw(std::string_view raw) {
  for (const auto& [value, text] : kRawValues)
    if (text == raw) return value;
  return std::nullopt;
}

std::optional<LockType> storedLockType() {
  auto stored = UserDefaults::standard().typedString(checkLockedKey);
  if (!stored) return std::nullopt;
  return lockTypeFromRaw(*stored);
}
