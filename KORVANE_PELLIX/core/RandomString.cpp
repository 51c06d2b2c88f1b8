#include "KORVANE_PELLIX/core/RandomString.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/security/SecBase.h"
#include "platform/security/SecRandom.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start < text.size();) {
    size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

std::string randomString(int length, std::string_view alphabet) {
  const auto characters = charactersOf(alphabet);
  if (length <= 0 || characters.empty()) return {};
  const uint64_t count = characters.size();
  // 2^64 mod count, computed without 2^64: the low halves below it would come once too often.
  const uint64_t threshold = (0 - count) % count;
  std::string out;
  for (int drawn = 0; drawn < length;) {
    uint64_t random = 0;
    if (SecRandomCopyBytes(kSecRandomDefault, sizeof random, &random) != errSecSuccess) {
      log("randomString: the secure random source failed", LogLevel::error);
      return {};
    }
    const unsigned __int128 product = static_cast<unsigned __int128>(random) * count;
    if (static_cast<uint64_t>(product) < threshold) continue;
    out += characters[static_cast<size_t>(product >> 64)];
    ++drawn;
  }
  return out;
}
