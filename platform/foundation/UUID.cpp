/*
 * Makes random identifiers and converts them to and from their 36-character text. The constructor
 * and the text parser both end in the same 16 bytes, and the text form prints them in order, so
 * parsing a printed identifier gives an equal one.
 */
#include "platform/foundation/UUID.h"

#include <sys/random.h>
#include <cstdio>
#include <random>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

UUID::UUID() {
  size_t filled = 0;
  while (filled < bytes_.size()) {
    ssize_t got = ::getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  // A short or failed read redraws all 16 bytes, not just the missing ones.
  if (filled < bytes_.size()) {
    std::random_device device;
    for (auto& byte : bytes_) byte = static_cast<uint8_t>(device());
  }
  // Only the top four bits change: 0xAB becomes 0x4B.
  bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int high = hexValue(text[i]);
    // Reading i + 1 stays in range: each group has an even length, so the last pair is at 34 and
    // 35.
    int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  return UUID(bytes);
}

std::string UUID::uuidString() const {
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes_[0],
                bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7], bytes_[8], bytes_[9],
                bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14], bytes_[15]);
  return text;
}
