/*
 * Fills a caller's buffer with OpenSSL's random bytes, failing as a whole if one draw fails.
 */
#include "platform/security/SecRandom.h"

#include <openssl/rand.h>

#include <climits>

int SecRandomCopyBytes(SecRandomRef, size_t count, void* bytes) {
  if (count == 0) return 0;
  if (!bytes) return -1;
  auto* out = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    // RAND_bytes takes an int length, so larger requests go in pieces.
    const int chunk = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    if (RAND_bytes(out, chunk) != 1) return -1;
    out += chunk;
    count -= static_cast<size_t>(chunk);
  }
  return 0;
}
