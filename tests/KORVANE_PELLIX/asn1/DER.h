/*
 * Encodes DER from the inside out: the content is built first, then tlv puts a tag and a definite
 * length in front of it. The named writers are tlv with a fixed tag, and because each returns
 * plain Data, calls nest the way the structure does.
 */
#pragma once

// Small DER writers for hand-built fixtures (tests and benchmarks).

#include "platform/foundation/Data.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace der {

inline Data cat(std::initializer_list<Data> parts) {
  Data out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Data tlv(uint8_t tag, const Data& content) {
  Data out{tag};
  const size_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    // Long form: 0x80 plus the number of length octets, then those octets with the highest first.
    // A length of 300 (0x12C) gives 82 01 2C.
    Data octets;
    for (size_t rest = length; rest != 0; rest >>= 8) octets.insert(octets.begin(), static_cast<uint8_t>(rest));
    out.push_back(static_cast<uint8_t>(0x80 | octets.size()));
    out.insert(out.end(), octets.begin(), octets.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Data seq(std::initializer_list<Data> parts) { return tlv(0x30, cat(parts)); }
// The parts keep the order they are written in, so a test decides which attribute comes first.
inline Data set(std::initializer_list<Data> parts) { return tlv(0x31, cat(parts)); }
inline Data text(uint8_t tag, std::string_view value) { return tlv(tag, dataFromString(value)); }
inline Data utf8(std::string_view value) { return text(0x0C, value); }
// Takes content octets, not a number: a positive value whose top bit is set needs a leading 0.
inline Data integer(std::initializer_list<uint8_t> bytes) { return tlv(0x02, Data(bytes)); }
inline Data boolean(bool value) { return tlv(0x01, {static_cast<uint8_t>(value ? 0xFF : 0x00)}); }
inline Data octets(const Data& content) { return tlv(0x04, content); }

// "1.2.840.113549" as OBJECT IDENTIFIER content (arcs up to 64 bits).
inline Data oidContent(std::string_view dotted) {
  // Expects digits and dots with at least two arcs, since the first two are merged below.
  std::vector<uint64_t> arcs;
  uint64_t current = 0;
  for (char c : dotted) {
    if (c == '.') {
      arcs.push_back(current);
      current = 0;
    } else {
      current = current * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  arcs.push_back(current);
  Data out;
  auto put = [&out](uint64_t v) {
    // Base 128, lowest group last, high bit set on the groups before it: 840 = 6 * 128 + 72
    // becomes 86 48.
    Data groups{static_cast<uint8_t>(v & 0x7F)};
    for (v >>= 7; v != 0; v >>= 7) groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    out.insert(out.end(), groups.begin(), groups.end());
  };
  // 1.2 becomes 1 * 40 + 2 = 42 (0x2A).
  put(arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
  return out;
}
inline Data oid(std::string_view dotted) { return tlv(0x06, oidContent(dotted)); }

// An attribute type and value in its own RDN.
inline Data rdn(std::string_view type, const Data& value) { return set({seq({oid(type), value})}); }

}  // namespace der
