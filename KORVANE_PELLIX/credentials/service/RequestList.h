#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A "/requests/list" reply: the owner's pending requests, one list per request attribute.
///
/// A list grows only for the requests that carry its member as a text, so the lists may differ
/// in length: `arrTrans` is the one callers index, and the others are read with `entry`.
struct RequestList {
  /// Reads `json`, an object. Only an integer "error" 0 fills the count and the lists, and sets
  /// `pendingRequestCount()` to the count (0 for a missing, empty or mistyped "requests"); any
  /// other reply leaves the process-wide count as it was.
  explicit RequestList(const JSON& json);

  /// `list[index]`, or nothing past its end.
  static std::optional<std::string> entry(const std::vector<std::string>& list, size_t index);

  /// "error"; 0 when absent or not an integer.
  int64_t error = 0;
  /// "errorDescription"; empty when absent.
  std::string errorDescription;
  /// The entries under "requests" when `error` is 0, else 0.
  int requestCount = 0;
  /// The entries' "transactionID" in reply order; an entry without one is skipped. An array
  /// gives its first text.
  std::vector<std::string> arrTrans;
  std::vector<std::string> arrNotifi;
  std::vector<std::string> arrCaption;
  std::vector<std::string> arrType;
  /// Where each relying party's icon is.
  std::vector<std::string> arrRpIconURI;
  /// "createdDt" as received, and its local date "dd/MM/yyyy" and time "HH:mm:ss", for the
  /// entries whose "createdDt" is a UTC "yyyyMMddHHmmss" text.
  std::vector<std::string> arrCreatedDt;
  std::vector<std::string> arrScaIdentity;
  std::vector<std::string> arrExpiredDt;
  std::vector<std::string> arrDate;
  std::vector<std::string> arrTime;
};
