#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "platform/foundation/Data.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

/// A decoded tree, kept compact so that hostile input of the decoder's largest size costs a few
/// times its size, not a hundred: the decoded bytes once, and per node its identifier octet,
/// where its content lies in those bytes, its parent and where its children's indices start in
/// one shared list. A node's value is read from its content when first asked for and kept.
/// Immutable once decoded but for those kept values, so any thread may read it.
class ASN1Tree {
 public:
  static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

  struct Node {
    uint32_t contentBegin = 0;
    uint32_t contentSize = 0;
    uint32_t firstChild = 0;  // into `children`
    uint32_t childCount = 0;
    uint32_t parent = none;
    uint8_t identifier = 0;
    bool hasSub = false;  // a constructed element, or an OCTET STRING whose content decoded
  };

  Data bytes;
  std::vector<Node> nodes;
  std::vector<uint32_t> children;
  std::vector<uint32_t> topLevel;

  const uint8_t* content(uint32_t index) const { return bytes.data() + nodes[index].contentBegin; }
  /// The node's value, read from its content once; null when it has none.
  const ASN1Value* value(uint32_t index) const;

 private:
  mutable std::mutex valuesMutex_;  // guards values_
  mutable std::unordered_map<uint32_t, std::optional<ASN1Value>> values_;
};
