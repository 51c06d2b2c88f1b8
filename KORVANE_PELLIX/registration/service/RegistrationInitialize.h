#pragma once

#include <cstdint>
#include <string>

/// The reply of "/registrations/initialize" as a record. Nothing fills it: the contact entry reads
/// the reply's dictionary itself.
struct RegistrationInitialize {
  int64_t errorCode = 0;  // "error"
  std::string errorDescription;
  std::string responseID;
  int64_t tempLockoutDuration = 0;
  bool hasSeparator = false;
  std::string separatorChar;
  int64_t nextOtpDelay = 0;
  std::string otpFormat;
};
