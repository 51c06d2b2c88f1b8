#pragma once

#include <optional>
#include <string_view>

/// How the owner unlocks the application and re-authenticates an expired session. Stored under
/// "checkLocked" as the exact, case-sensitive raw text.
enum class LockType { NOLOCK, PIN, TOUCHID, IDENTITY, NONE };

/// The user-defaults key of the stored lock type.
inline constexpr char checkLockedKey[] = "checkLocked";

/// "NOLOCK", "PIN", "TOUCHID", "IDENTITY", "NONE".
std::string_view rawValue(LockType type);
/// The case whose raw text is exactly `raw`; nothing for any other text ("pin" included).
std::optional<LockType> lockTypeFromRaw(std::string_view raw);

/// The lock type stored under "checkLocked", read without conversion: nothing ("no known lock
/// type") when the key is absent, holds no text, or holds a text that is no raw value. "NONE" is
/// a known value that callers treat as nothing to do.
std::optional<LockType> storedLockType();
