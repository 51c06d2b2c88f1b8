#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>
#include <vector>

/// A "/requests/list" reply as the bearer check reads it.
struct RequestList {
  /// Reads `json`, an object, and sets `pendingRequestCount()` to `requestCount`.
  explicit RequestList(const JSON& json);

  /// "error"; 0 when absent or not an integer.
  int64_t error = 0;
  /// "errorDescription"; empty when absent.
  std::string errorDescription;
  /// The entries under "requests" when `error` is 0, else 0.
  int requestCount = 0;
  /// The entries' "transactionID" in reply order; an entry without one is skipped. An array
  /// gives its first text.
  std::vector<std::string> arrTrans;
};
