#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A universally unique identifier. `UUID()` is a fresh random (version 4) one.
class UUID {
 public:
  UUID();
  explicit UUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
  /// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either case; nothing otherwise.
  static std::optional<UUID> fromString(std::string_view text);

  /// Upper-case 8-4-4-4-12 hexadecimal text.
  std::string uuidString() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  auto operator<=>(const UUID&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};
