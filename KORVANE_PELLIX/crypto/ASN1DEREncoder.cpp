/*
 * Writes a DER SEQUENCE header in front of content that is already encoded. Lengths below 128 take
 * one byte; 300 (0x12C) becomes 30 82 01 2C.
 */
#include "KORVANE_PELLIX/crypto/ASN1DEREncoder.h"

Data ASN1DEREncoder::sequence(const Data& content) {
  Data out{0x30};
  const size_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    Data octets;
    // Inserting at the front puts the highest byte first and leaves no leading zero, as DER
    // requires.
    for (size_t rest = length; rest != 0; rest >>= 8) octets.insert(octets.begin(), static_cast<uint8_t>(rest & 0xff));
    out.push_back(static_cast<uint8_t>(0x80 | octets.size()));
    out.insert(out.end(), octets.begin(), octets.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
