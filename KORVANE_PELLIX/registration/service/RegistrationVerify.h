#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>

/// The reply of "/registrations/verify": each field from its key when that is present with the
/// right type, else its default.
struct RegistrationVerify {
  int64_t errorCode = 0;  // "error"
  std::string errorDescription;
  std::string responseID;
  int64_t tempLockoutDuration = 0;
  int64_t remainingCounter = 0;

  RegistrationVerify() = default;
  explicit RegistrationVerify(const JSON& reply);
};
