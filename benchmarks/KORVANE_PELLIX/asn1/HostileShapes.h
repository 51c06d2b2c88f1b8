#pragma once

// Hostile shapes of DER, for the decoder's speed and memory benchmarks.

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "tests/KORVANE_PELLIX/asn1/DER.h"

#include <cstddef>

namespace hostile {

using der::tlv;

inline void append(Data& out, const Data& part) { out.insert(out.end(), part.begin(), part.end()); }

// One OBJECT IDENTIFIER whose second arc runs for the whole input.
inline Data longArc(size_t size) {
  Data content{0x2A};
  content.insert(content.end(), size - 2, 0xFF);
  content.push_back(0x7F);
  return tlv(0x06, content);
}

// NULLs side by side in one SEQUENCE.
inline Data wideTree(size_t size) {
  Data content;
  while (content.size() + 2 <= size) content.insert(content.end(), {0x05, 0x00});
  return tlv(0x30, content);
}

// Chains of SEQUENCEs as deep as the cap allows, side by side.
inline Data deepTree(size_t size) {
  Data chain{0x05, 0x00};
  for (int level = 1; level < ASN1DERDecoder::maximumDepth - 1; ++level) chain = tlv(0x30, chain);
  Data content;
  while (content.size() + chain.size() <= size) append(content, chain);
  return tlv(0x30, content);
}

// OCTET STRINGs nested past the cap, whose content must fall back to bytes, side by side.
inline Data deepOctetStrings(size_t size) {
  Data chain{0x05, 0x00};
  for (int level = 0; level < 2 * ASN1DERDecoder::maximumDepth; ++level) chain = tlv(0x04, chain);
  Data content;
  while (content.size() + chain.size() <= size) append(content, chain);
  return tlv(0x30, content);
}

}  // namespace hostile
