#pragma once

#include "platform/foundation/Data.h"

/// The small DER writer that rebuilds structures from parsed parts.
struct ASN1DEREncoder {
  /// 0x30, the DER length of `content`, then `content` unchanged. Cannot fail.
  static Data sequence(const Data& content);
};
