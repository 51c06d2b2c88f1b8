/*
 * Hashes the joined input and prints the start of the digest as hexadecimal, so the order of the
 * hashes matters.
 */
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"

#include "KORVANE_PELLIX/crypto/CC.h"

#include <cstdio>

std::string VerticalCodeCalculate::calculate(const std::vector<Data>& hashes) {
  Data joined;
  for (const Data& hash : hashes) joined.insert(joined.end(), hash.begin(), hash.end());
  const Data digest = CC::sha256(joined);
  // Eight digits, the hyphen and the terminating zero fill it exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%02X%02X-%02X%02X", digest[0], digest[1], digest[2], digest[3]);
  return text;
}
