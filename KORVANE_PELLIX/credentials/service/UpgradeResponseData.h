#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>

/// The reply of "/credentials/upgrade/response": the outcome, and the order to pay.
class UpgradeResponseData {
 public:
  /// Reads `json`; a member absent or of another type leaves its field at its default. A text
  /// "otpEncrypted" is also handed to `storeOtpEncrypted`.
  explicit UpgradeResponseData(const JSON& json);

  /// "error"; -1 when absent, so such a reply never counts as a success.
  int64_t error_code = -1;
  std::string error_des;
  std::string responseID;
  /// One-time-code attempts left, and the lock-out after too many wrong codes.
  int64_t remainingCounter = 0;
  int64_t tempLockoutDuration = 0;
  std::string otpEncrypted;
  /// The first text of "certificates".
  std::string certificates;
  std::string csr;
  std::string credentialID;
  int64_t amount = 0;
  std::string currencyCode;
  std::string orderInfo;
  std::string orderUUID;
};
