#pragma once

#include "platform/foundation/Data.h"

#include <string>
#include <vector>

/// The short code shown beside a signing request, so the owner can match it with the relying
/// party's screen.
struct VerticalCodeCalculate {
  /// The first four bytes of SHA-256 over the hashes joined in order, as "%02X%02X-%02X%02X".
  /// An empty list still gives a code ("E3B0-C442").
  [[nodiscard]] static std::string calculate(const std::vector<Data>& hashes);
};
