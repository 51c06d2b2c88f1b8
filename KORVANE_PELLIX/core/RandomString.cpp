/*
 * Builds a random string by scaling 64-bit secure random numbers to an index into the alphabet's
 * characters. The alphabet is first split into UTF-8 sequences, so a multi-byte character is drawn
 * whole.
 */
#include "KORVANE_PELLIX/core/RandomString.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/security/SecBase.h"
#include "platform/security/SecRandom.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

/// The 128-bit product of `a` and `b` as its high and low halves.
std::pair<uint64_t, uint64_t> multiplyWide(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32, bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
  const uint64_t lowLow = aLow * bLow, highLow = aHigh * bLow, lowHigh = aLow * bHigh, highHigh = aHigh * bHigh;
  // Cannot overflow: at their largest the three terms add up to exactly 2^64 - 1.
  const uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFF) + lowHigh;
  return {highHigh + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start < text.size();) {
    // Continuation bytes (binary 10xxxxxx) stay with the byte before them. The pieces are views
    // into `text`, which must outlive them.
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
      // Characters already drawn are dropped, so a caller never gets a shortened string.
      return {};
    }
    const auto [high, low] = multiplyWide(random, count);
    // With 10 characters the threshold is 6, so a low half of 0 to 5 is drawn again without
    // counting. A power-of-two size gives 0 and never repeats a draw.
    if (low < threshold) continue;
    // The high half is always below `count`, because `random` is below 2^64.
    out += characters[static_cast<size_t>(high)];
    ++drawn;
  }
  return out;
}
